// florvane-make-demo OUT.swf: writes the demo movie of examples/demo.
#include "DemoMovie.h"

#include <QFile>

#include <cstdio>

// Exit code 2 marks a wrong call and 1 a failed write. The size comparison catches a short write,
// and flush makes buffered bytes reach the file, so a partly written movie still fails and reports
// errorString.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Usage: florvane-make-demo OUT.swf\n", stderr);
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    const QByteArray movie = florvane::test::makeDemoMovie();
    if (!out.open(QIODevice::WriteOnly) || out.write(movie) != movie.size() || !out.flush()) {
        std::fprintf(stderr, "florvane-make-demo: cannot write %s: %s\n", argv[1], qPrintable(out.errorString()));
        return 1;
    }
    std::printf("wrote %s (%lld bytes)\n", argv[1], static_cast<long long>(movie.size()));
    return 0;
}
