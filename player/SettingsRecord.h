#pragma once

#include <QByteArray>

#include <array>

namespace florvane::player {

// The 26 text fields of the settings file, exactly the bytes between the
// separators. The player keeps one process-wide record (instance()), filled
// once at start-up by LoadSettings and read-only afterwards.
class SettingsRecord {
public:
    static constexpr int FieldCount = 26;
    using Fields = std::array<QByteArray, FieldCount>;

    // The fields the player acts on.
    enum Field {
        WindowHeightField = 8,
        WindowWidthField = 9,
        MovieFileNameField = 11,
        SeekBarEnabledField = 18,
        EncodedTitleField = 23,
    };

    static SettingsRecord& instance();

    const QByteArray& field(int index) const { return fields_.at(static_cast<std::size_t>(index)); }
    const Fields& fields() const { return fields_; }

    const QByteArray& WindowHeight() const { return field(WindowHeightField); }
    const QByteArray& WindowWidth() const { return field(WindowWidthField); }
    const QByteArray& MovieFileName() const { return field(MovieFileNameField); }
    const QByteArray& EncodedTitle() const { return field(EncodedTitleField); }

    void assign(const Fields& fields) { fields_ = fields; }
    // Back to the state at process start: every field empty. For tests.
    void reset() { fields_ = {}; }
    bool isEmpty() const;

private:
    Fields fields_;
};

// The seek bar works only when field 18 is exactly "1".
bool SeekBarEnabled(const SettingsRecord& record);
bool SeekBarEnabled(); // of the process-wide record

} // namespace florvane::player
