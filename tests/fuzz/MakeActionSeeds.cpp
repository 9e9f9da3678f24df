// florvane-fuzz-action-seeds DIR: writes small scripts that reach every
// part of the interpreter, as the action fuzzer's starting corpus (first
// byte: the file version).
#include "ActionAssembler.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// One assembler source per area of the interpreter: arithmetic and string joining, function and
// function2 calls, with and enumerate loops, try/catch/finally, extends with instanceOf, arrays
// and method calls, the constant pool with gotos and setTarget, and a setInterval timer.
const char* const kScripts[] = {
    "push 0.1, 0.2; add2; trace; push \"a\", 1; stringAdd; trace; push 1, 0; divide; trace",
    R"(function f(a, b) { push "a"; getVariable; push "b"; getVariable; add2; return }
       push 2, 1, 2, "f"; callFunction; trace)",
    R"(function2 g(r1 a) regs 4 flags 0x0105 { push r1, r2; add2; return }
       push 1, 1, "g"; callFunction; trace)",
    R"(push "o", "x", 1, 1; initObject; setVariable; push "o"; getVariable; with { push "x"; getVariable; trace }
       push "o"; getVariable; enumerate2; l: storeRegister 0; push null; equals2; if d; jump l; d: )",
    R"(try e { push 1; throw } catch { push "e"; getVariable; trace } finally { push 2; trace })",
    R"(function A() { } function B() { push 0, "super"; getVariable; push undefined; callMethod; pop }
       push "B"; getVariable; push "A"; getVariable; extends; push "b", 0, "B"; newObject; setVariable
       push "b"; getVariable; push "A"; getVariable; instanceOf; trace)",
    R"(push "a", 3, 1, 2, 3; initArray; setVariable; push 16, 1, "a"; getVariable; push "sort"; callMethod; trace
       push ",", 1, "x,y"; push "split"; callMethod; trace)",
    R"(pool "s", "t"; push c0, c1; stringAdd; trace; gotoFrame 2; gotoLabel "x"; push "2"; gotoFrame2 play
       setTarget "a"; play; setTarget ""; push "/:v", 1; setVariable)",
    R"(push 100; function () { push "t"; trace } push 2, "setInterval"; callFunction; pop)",
};

} // namespace

// Writes three files per script, named script-0 upward with n counting across all of them: 9
// scripts give script-0 to script-26.
int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage; the loop below always ends in 0.
    if (argc != 2) {
        std::fputs("usage: florvane-fuzz-action-seeds DIR\n", stderr);
        return 2;
    }
    QDir dir;
    dir.mkpath(QString::fromLocal8Bit(argv[1]));
    int n = 0;
    for (const char* source : kScripts) {
        // The action fuzzer reads the first byte b as version 4 + b % 7, so bytes 2, 3 and 4 give
        // versions 6, 7 and 8.
        for (std::uint8_t version : {std::uint8_t(2), std::uint8_t(3), std::uint8_t(4)}) { // SWF 6, 7, 8
            auto code = florvane::test::assembleActions(source);
            QFile f(QStringLiteral("%1/script-%2").arg(QString::fromLocal8Bit(argv[1])).arg(n++));
            f.open(QIODevice::WriteOnly);
            // The version byte comes first, then the assembled code, matching how the fuzzer
            // splits its input.
            f.putChar(char(version));
            f.write(reinterpret_cast<const char*>(code.data()), qint64(code.size()));
        }
    }
    return 0;
}
