/*
 * Assembles a small text notation into a byte vector for tests. tokenize splits the source into
 * words, numbers, quoted strings, single-character punctuation and statement ends, always closing
 * with an Eof token. Assembler walks those tokens by recursive descent, one instruction per
 * statement, appending little-endian bytes to out_. Records open with a code and a zero 2-byte
 * length that finish patches. Block sizes are patched by body, and jump targets are kept as fixups
 * until run has seen every label, so forward labels work. Bad input throws std::invalid_argument.
 */
#include "ActionAssembler.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace florvane::test {

namespace {

// End marks a newline or ';'. Eof appears once, as the last token. integral is set for hex and for
// decimals without '.', 'e' or 'E'.
struct Token {
    enum Kind { Word, Number, String, Punct, End, Eof } kind;
    std::string text;
    double number = 0;
    bool integral = false;
};

// Scans left to right. A character starts a string, a number, a word or a one-character
// punctuation token, and whitespace other than newline is skipped.
std::vector<Token> tokenize(std::string_view s)
{
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        // Newline and ';' both end a statement; runs of them are skipped later by skipEnds.
        if (c == '\n' || c == ';') {
            out.push_back({Token::End, {}});
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '"') {
            std::string text;
            ++i;
            while (i < s.size() && s[i] != '"') {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    char e = s[++i];
                    // Only \n, \t and \r are translated. Any other escaped character is kept as it
                    // is, so \" puts a quote inside the string.
                    text.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
                } else {
                    text.push_back(s[i]);
                }
                ++i;
            }
            // Reaching the end without a closing quote, including after a trailing backslash,
            // throws.
            if (i >= s.size())
                throw std::invalid_argument("unterminated string");
            ++i;
            out.push_back({Token::String, text});
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && i + 1 < s.size() && (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '.'))) {
            // A number starts with a digit, or with '-' directly before a digit or '.'. Any other
            // '-' and a leading '.' become punctuation.
            std::size_t start = i;
            ++i;
            bool hex = false;
            if (c == '0' && i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
                hex = true;
                ++i;
            }
            // Letters are swallowed so that "0x1F" and "2e5" stay one token. A sign is accepted
            // only right after e/E in decimals: "-1.5e-3" is a single token.
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' ||
                                    ((s[i] == '-' || s[i] == '+') && !hex && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
                ++i;
            std::string text(s.substr(start, i - start));
            Token t{Token::Number, text};
            // Hex is read by stoll in base 16; decimal text goes through stod, which throws on
            // text it cannot start to convert.
            t.number = hex ? double(std::stoll(text, nullptr, 16)) : std::stod(text);
            t.integral = hex || text.find_first_of(".eE") == std::string::npos || text == "-0";
            // "-0" stays non-integral so pushValue writes it as a double, where the negative zero
            // survives.
            if (text == "-0")
                t.integral = false;
            out.push_back(t);
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            std::size_t start = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '$'))
                ++i;
            out.push_back({Token::Word, std::string(s.substr(start, i - start))});
        } else {
            out.push_back({Token::Punct, std::string(1, c)});
            ++i;
        }
    }
    // The closing Eof lets peek and next stay inside the vector at the end of input.
    out.push_back({Token::Eof, {}});
    return out;
}

// Maps each instruction without operands to its single code byte.
const std::map<std::string, std::uint8_t>& simpleCodes()
{
    static const std::map<std::string, std::uint8_t> codes = {
        {"end", 0x00}, {"nextFrame", 0x04}, {"prevFrame", 0x05}, {"play", 0x06}, {"stop", 0x07},
        {"toggleQuality", 0x08}, {"stopSounds", 0x09}, {"add", 0x0A}, {"subtract", 0x0B}, {"multiply", 0x0C},
        {"divide", 0x0D}, {"equals", 0x0E}, {"less", 0x0F}, {"and", 0x10}, {"or", 0x11}, {"not", 0x12},
        {"stringEquals", 0x13}, {"stringLength", 0x14}, {"stringExtract", 0x15}, {"pop", 0x17},
        {"toInteger", 0x18}, {"getVariable", 0x1C}, {"setVariable", 0x1D}, {"setTarget2", 0x20},
        {"stringAdd", 0x21}, {"getProperty", 0x22}, {"setProperty", 0x23}, {"cloneSprite", 0x24},
        {"removeSprite", 0x25}, {"trace", 0x26}, {"startDrag", 0x27}, {"endDrag", 0x28}, {"stringLess", 0x29},
        {"throw", 0x2A}, {"castOp", 0x2B}, {"implementsOp", 0x2C}, {"randomNumber", 0x30},
        {"mbStringLength", 0x31}, {"charToAscii", 0x32}, {"asciiToChar", 0x33}, {"getTime", 0x34},
        {"mbStringExtract", 0x35}, {"mbCharToAscii", 0x36}, {"mbAsciiToChar", 0x37}, {"delete", 0x3A},
        {"delete2", 0x3B}, {"defineLocal", 0x3C}, {"callFunction", 0x3D}, {"return", 0x3E}, {"modulo", 0x3F},
        {"newObject", 0x40}, {"defineLocal2", 0x41}, {"initArray", 0x42}, {"initObject", 0x43},
        {"typeOf", 0x44}, {"targetPath", 0x45}, {"enumerate", 0x46}, {"add2", 0x47}, {"less2", 0x48},
        {"equals2", 0x49}, {"toNumber", 0x4A}, {"toString", 0x4B}, {"pushDuplicate", 0x4C},
        {"stackSwap", 0x4D}, {"getMember", 0x4E}, {"setMember", 0x4F}, {"increment", 0x50},
        {"decrement", 0x51}, {"callMethod", 0x52}, {"newMethod", 0x53}, {"instanceOf", 0x54},
        {"enumerate2", 0x55}, {"bitAnd", 0x60}, {"bitOr", 0x61}, {"bitXor", 0x62}, {"bitLShift", 0x63},
        {"bitRShift", 0x64}, {"bitURShift", 0x65}, {"strictEquals", 0x66}, {"greater", 0x67},
        {"stringGreater", 0x68}, {"extends", 0x69}, {"call", 0x9E},
    };
    return codes;
}

class Assembler {
public:
    explicit Assembler(std::string_view source) : tokens_(tokenize(source)) {}

    // Parses the top level up to Eof and appends a final 0 byte. It then patches each branch
    // offset, measured from the end of its 2-byte field. For example, a field at 10 and a label at
    // 20 give 20 - 12 = 8. A label at 0 gives -12, stored as F4 FF.
    std::vector<std::uint8_t> run()
    {
        block(false);
        out_.push_back(0);
        for (const auto& [at, label] : fixups_) {
            auto it = labels_.find(label);
            if (it == labels_.end())
                throw std::invalid_argument("unknown label " + label);
            long offset = long(it->second) - long(at + 2);
            out_[at] = std::uint8_t(offset & 0xFF);
            out_[at + 1] = std::uint8_t((offset >> 8) & 0xFF);
        }
        return out_;
    }

private:
    const Token& peek() const { return tokens_[pos_]; }
    // Never steps past the Eof token, so reading at the end keeps returning Eof and the typed
    // readers throw.
    Token next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
    // Consumes the token only when it matches.
    bool punct(const char* p)
    {
        if (peek().kind == Token::Punct && peek().text == p) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(const char* p)
    {
        if (!punct(p))
            throw std::invalid_argument(std::string("expected ") + p + " near '" + peek().text + "'");
    }
    void skipEnds()
    {
        while (peek().kind == Token::End)
            ++pos_;
    }
    // The token is consumed before its kind is checked, so a mismatch throws after advancing.
    std::string word()
    {
        Token t = next();
        if (t.kind != Token::Word)
            throw std::invalid_argument("expected a name near '" + t.text + "'");
        return t.text;
    }
    double number()
    {
        Token t = next();
        if (t.kind != Token::Number)
            throw std::invalid_argument("expected a number near '" + t.text + "'");
        return t.number;
    }
    std::string string()
    {
        Token t = next();
        if (t.kind != Token::String)
            throw std::invalid_argument("expected a string near '" + t.text + "'");
        return t.text;
    }

    void u8(unsigned v) { out_.push_back(std::uint8_t(v)); }
    // Writes the low 16 bits, low byte first.
    void u16(unsigned v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    // Writes the text followed by a terminating 0 byte.
    void str(const std::string& s)
    {
        out_.insert(out_.end(), s.begin(), s.end());
        u8(0);
    }
    // Starts a record with a length; returns where to patch the length.
    std::size_t record(std::uint8_t code)
    {
        // Writes the code and a zero length, and returns the index of that length.
        u8(code);
        std::size_t at = out_.size();
        u16(0);
        return at;
    }
    void finish(std::size_t at)
    {
        // Counts the bytes written after the 2-byte length. For "push \"a\"", the code is at 0 and
        // the length at 1-2, then 0, 'a', 0 end at size 6, giving 6 - 1 - 2 = 3.
        std::size_t length = out_.size() - at - 2;
        out_[at] = std::uint8_t(length & 0xFF);
        out_[at + 1] = std::uint8_t(length >> 8);
    }
    // Assembles a { ... } block and patches its size at 'sizeAt'.
    void body(std::size_t sizeAt)
    {
        // The braces write no bytes, so the patched size covers only the instructions inside.
        expect("{");
        std::size_t start = out_.size();
        block(true);
        expect("}");
        std::size_t size = out_.size() - start;
        out_[sizeAt] = std::uint8_t(size & 0xFF);
        out_[sizeAt + 1] = std::uint8_t(size >> 8);
    }

    // A nested block stops at '}' without consuming it, which leaves that to body. A '}' at the
    // top level reaches instruction and fails as a missing name.
    void block(bool nested)
    {
        for (;;) {
            skipEnds();
            if (peek().kind == Token::Eof || (nested && peek().kind == Token::Punct && peek().text == "}"))
                return;
            instruction();
        }
    }

    // Writes a type byte and then its payload. The type is 0 for a string (null-terminated), 7 for
    // an integral number in int32 range (4 bytes, little-endian), 6 for any other number, and 5
    // plus one byte for true or false. null and undefined get 2 and 3. rN gives 4 with register
    // byte N, and cN gives 8 with one byte when N is below 256, otherwise 9 with two bytes.
    void pushValue()
    {
        Token t = next();
        if (t.kind == Token::String) {
            u8(0);
            str(t.text);
        } else if (t.kind == Token::Number) {
            if (t.integral && t.number >= -2147483648.0 && t.number <= 2147483647.0) {
                u8(7);
                auto v = std::uint32_t(std::int32_t(t.number));
                u16(v & 0xFFFF);
                u16(v >> 16);
            } else {
                u8(6);
                std::uint8_t b[8];
                std::memcpy(b, &t.number, 8);
                // The double's upper four bytes, in host order, go before its lower four.
                out_.insert(out_.end(), b + 4, b + 8);
                out_.insert(out_.end(), b, b + 4);
            }
        } else if (t.kind == Token::Word) {
            if (t.text == "true" || t.text == "false") {
                u8(5);
                u8(t.text == "true");
            } else if (t.text == "null") {
                u8(2);
            } else if (t.text == "undefined") {
                u8(3);
            } else if (t.text.size() > 1 && t.text[0] == 'r') {
                u8(4);
                u8(unsigned(std::stoul(t.text.substr(1))));
            } else if (t.text.size() > 1 && t.text[0] == 'c') {
                unsigned index = unsigned(std::stoul(t.text.substr(1)));
                if (index < 256) {
                    u8(8);
                    u8(index);
                } else {
                    u8(9);
                    u16(index);
                }
            } else if (t.text == "float") {
                // "float" reads the following number and writes it as a 4-byte float in host byte
                // order.
                u8(1);
                float f = float(number());
                std::uint8_t b[4];
                std::memcpy(b, &f, 4);
                out_.insert(out_.end(), b, b + 4);
            } else {
                throw std::invalid_argument("bad push value " + t.text);
            }
        } else {
            throw std::invalid_argument("bad push value " + t.text);
        }
    }

    // Writes the code and a length of 2, then a zero offset. The fixup stores the index of that
    // offset and the label name for run to patch.
    void branch(std::uint8_t code)
    {
        u8(code);
        u16(2);
        fixups_.emplace_back(out_.size(), word());
        u16(0);
    }

    // With two set, each parameter may be written "rN name" to bind register N; otherwise its
    // register is 0. Commas between parameters are optional. After the name, the record holds the
    // parameter count, then (with two) a register count byte and a 16-bit flags field, then each
    // register byte and name. Last comes a 2-byte body size.
    void function(bool two)
    {
        std::size_t at = record(two ? 0x8E : 0x9B);
        std::string name = peek().kind == Token::Word ? word() : std::string();
        str(name);
        expect("(");
        std::vector<std::pair<unsigned, std::string>> params;
        while (!punct(")")) {
            unsigned reg = 0;
            std::string p = word();
            if (two && p.size() > 1 && p[0] == 'r' && std::isdigit(static_cast<unsigned char>(p[1])) &&
                peek().kind == Token::Word) {
                reg = unsigned(std::stoul(p.substr(1)));
                p = word();
            }
            params.emplace_back(reg, p);
            punct(",");
        }
        u16(unsigned(params.size()));
        if (two) {
            unsigned regs = 0, flags = 0;
            // Options "regs N" and "flags N" may come in any order; a repeated option overwrites
            // the earlier value.
            while (peek().kind == Token::Word) {
                std::string option = word();
                if (option == "regs")
                    regs = unsigned(number());
                else if (option == "flags")
                    flags = unsigned(number());
                else
                    throw std::invalid_argument("bad function2 option " + option);
            }
            u8(regs);
            u8(flags & 0xFF);
            u8(flags >> 8);
        }
        for (const auto& [reg, p] : params) {
            if (two)
                u8(reg);
            str(p);
        }
        std::size_t sizeAt = out_.size();
        u16(0);
        // The record length is closed before the body, so it excludes the body, whose size goes
        // into the separate field patched by body.
        finish(at);
        body(sizeAt);
    }

    // Writes a flags byte and three 2-byte block sizes, then either a register byte (flag 0x04)
    // for "try rN" or a catch name string, which may be empty. The flags are patched last, once it
    // is known whether catch (0x01) and finally (0x02) follow. A missing block keeps size 0.
    void tryBlock()
    {
        std::size_t at = record(0x8F);
        std::size_t flagsAt = out_.size();
        u8(0);
        std::size_t trySizeAt = out_.size();
        u16(0);
        std::size_t catchSizeAt = out_.size();
        u16(0);
        std::size_t finallySizeAt = out_.size();
        u16(0);
        std::uint8_t flags = 0;
        if (peek().kind == Token::Word && peek().text.size() > 1 && peek().text[0] == 'r' &&
            std::isdigit(static_cast<unsigned char>(peek().text[1]))) {
            flags |= 0x04;
            u8(unsigned(std::stoul(word().substr(1))));
        } else {
            str(peek().kind == Token::Word ? word() : std::string());
        }
        finish(at);
        body(trySizeAt);
        skipEnds();
        if (peek().kind == Token::Word && peek().text == "catch") {
            ++pos_;
            flags |= 0x01;
            body(catchSizeAt);
            skipEnds();
        }
        if (peek().kind == Token::Word && peek().text == "finally") {
            ++pos_;
            flags |= 0x02;
            body(finallySizeAt);
        }
        out_[flagsAt] = flags;
    }

    void instruction()
    {
        // A word followed by ':' defines a label at the current output offset. A later label with
        // the same name overwrites the earlier one. The word is not Eof, so pos_ + 1 is still
        // inside tokens_.
        if (peek().kind == Token::Word && tokens_[pos_ + 1].kind == Token::Punct && tokens_[pos_ + 1].text == ":") {
            labels_[word()] = out_.size();
            expect(":");
            return;
        }
        std::string op = word();
        if (auto it = simpleCodes().find(op); it != simpleCodes().end()) {
            u8(it->second);
            // Codes of 0x80 and above get a 2-byte zero length; in the table this applies to
            // "call".
            if (it->second >= 0x80)
                u16(0);
        } else if (op == "push") {
            std::size_t at = record(0x96);
            // One record holds every comma-separated value.
            do
                pushValue();
            while (punct(","));
            finish(at);
        } else if (op == "pool") {
            std::size_t at = record(0x88);
            std::vector<std::string> items;
            do
                items.push_back(string());
            while (punct(","));
            // The string count comes before the strings.
            u16(unsigned(items.size()));
            for (const auto& s : items)
                str(s);
            finish(at);
        } else if (op == "jump") {
            branch(0x99);
        } else if (op == "if") {
            branch(0x9D);
        } else if (op == "function") {
            function(false);
        } else if (op == "function2") {
            function(true);
        } else if (op == "with") {
            std::size_t at = record(0x94);
            std::size_t sizeAt = out_.size();
            u16(0);
            finish(at);
            body(sizeAt);
        } else if (op == "try") {
            tryBlock();
        } else if (op == "gotoFrame") {
            std::size_t at = record(0x81);
            u16(unsigned(number()));
            finish(at);
        } else if (op == "gotoLabel") {
            std::size_t at = record(0x8C);
            str(string());
            finish(at);
        } else if (op == "gotoFrame2") {
            std::size_t at = record(0x9F);
            unsigned flags = 0, bias = 0;
            while (peek().kind == Token::Word) {
                std::string option = word();
                if (option == "play")
                    flags |= 1;
                else if (option == "bias")
                    flags |= 2, bias = unsigned(number());
            }
            u8(flags);
            if (flags & 2)
                u16(bias);
            finish(at);
        } else if (op == "storeRegister") {
            std::size_t at = record(0x87);
            u8(unsigned(number()));
            finish(at);
        } else if (op == "setTarget") {
            std::size_t at = record(0x8B);
            str(string());
            finish(at);
        } else if (op == "getUrl") {
            std::size_t at = record(0x83);
            str(string());
            expect(",");
            str(string());
            finish(at);
        } else if (op == "getUrl2") {
            std::size_t at = record(0x9A);
            u8(unsigned(number()));
            finish(at);
        } else if (op == "waitForFrame") {
            std::size_t at = record(0x8A);
            u16(unsigned(number()));
            u8(unsigned(number()));
            finish(at);
        } else if (op == "waitForFrame2") {
            std::size_t at = record(0x8D);
            u8(unsigned(number()));
            finish(at);
        } else if (op == "raw") {
            // Writes each following number as one byte with no record header, keeping only its low
            // 8 bits.
            while (peek().kind == Token::Number)
                u8(unsigned(number()));
        } else {
            throw std::invalid_argument("unknown instruction " + op);
        }
    }

    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    std::vector<std::uint8_t> out_;
    // Maps a label name to its output offset; a missing label makes run throw.
    std::map<std::string, std::size_t> labels_;
    // Pairs the index of each branch offset with its label name, in source order.
    std::vector<std::pair<std::size_t, std::string>> fixups_;
};

} // namespace

// Each call assembles with a fresh Assembler, so labels and output are not shared between calls.
std::vector<std::uint8_t> assembleActions(std::string_view source) { return Assembler(source).run(); }

} // namespace florvane::test
