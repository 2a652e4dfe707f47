/*
 * Reads the rows of numbers in a MOV file through KTextFile. FirstLine restarts at the top and
 * NextLine moves on, so a ReadRow with first set must come before the ReadRow calls that continue.
 */
#include "formats/motion/mov/kzeqfilecorvantismov.h"

#include "formats/motion/common/kzeqmotionfileio.h"

namespace zeqsdk_400 {

KZeqFileCorvantisMov::KZeqFileCorvantisMov() : KTextFile("MOV", " \t\r\n", "", true, false) {}

bool KZeqFileCorvantisMov::Open(const char* path, const char* mode) {
    return ZeqOpenTextFile(*this, path, mode, mFileSize);
}

bool KZeqFileCorvantisMov::GetRowCount(int& rows) {
    if (!FirstLine()) return false;
    rows = 1;
    while (rows < 2147483647 && NextLine()) ++rows;
    return true;
}

bool KZeqFileCorvantisMov::GetColumnCount(int& columns) {
    if (!FirstLine()) return false;
    columns = 0;
    double value = 0.0;
    while (GetDouble(value, 1.0)) ++columns;
    char c;
    // If anything other than a number follows the numbers, the message is reported and the result
    // is false.
    return !PeakChar(c) || (Error("the first line holds something other than numbers\n") && false);
}

bool KZeqFileCorvantisMov::ReadRow(double* values, int count, bool first, int* read) {
    if (!(first ? FirstLine() : NextLine())) return false;
    int i = 0;
    while (i < count && GetDouble(values[i], 1.0)) ++i;
    if (read) *read = i;
    for (; i < count; ++i) values[i] = 0.0;
    return true;
}

}  // namespace zeqsdk_400
