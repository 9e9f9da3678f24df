#!/usr/bin/env bash
# Fails when a test source under the given folder calls a Qt Test assertion
# macro. Inside a GoogleTest body such a macro only returns from the function
# on failure, and GoogleTest records a pass. A Qt Test program of its own
# (QTEST_MAIN and kin) may use them.
set -euo pipefail
root="${1:?usage: no-qt-test-assertions.sh FOLDER}"
macro='\b(QTRY_[A-Z_]+|QCOMPARE[A-Z_]*|QVERIFY[A-Z_0-9]*|QFAIL|QSKIP|QEXPECT_FAIL)[[:space:]]*\('
mapfile -t sources < <(grep -rlE --include='*.cpp' --include='*.cc' --include='*.h' --include='*.hpp' "$macro" "$root" |
  xargs -r grep -LE 'QTEST_(APPLESS_|GUILESS_)?MAIN' || true)
if [ "${#sources[@]}" -gt 0 ]; then
  echo "Qt Test assertions in GoogleTest sources; assert with GoogleTest instead," \
    "e.g. ASSERT_TRUE(QTest::qWaitFor(...)):"
  grep -HnE "$macro" "${sources[@]}"
  exit 1
fi
echo "no Qt Test assertions under $root"
