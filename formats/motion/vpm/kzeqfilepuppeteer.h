#ifndef ZEQ_FORMATS_MOTION_VPM_KZEQFILEPUPPETEER_H
#define ZEQ_FORMATS_MOTION_VPM_KZEQFILEPUPPETEER_H

#include <cstddef>
#include <string>
#include <string_view>

#include "base/kstring.h"
#include "base/kzeqvector.h"
#include "fileio/ktextfile.h"
#include "formats/motion/common/kzeqwrittennames.h"

namespace zeqsdk_400 {

// A Puppeteer VPM file: segments one after another, each
//   Segment:<tab>name
//   Frames:<tab>rows
//   Frame Time:<tab>seconds
//   XTRAN YTRAN ZTRAN XROT YROT ZROT XSCALE YSCALE ZSCALE   (channel line)
//   INCHES ... DEGREES ... PERCENT ...                      (units line)
//   one row of nine numbers a frame: translation in inches, Euler rotation in
//   degrees, scaling in percent.
// Keywords match in any case at the start of a line; blank lines are skipped.
class KZeqFilePuppeteer : public KTextFile {
public:
    static const char* const mType;
    static const char* const mDel;
    static const char* const mCom;
    static KToken mMain[4];

    KZeqFilePuppeteer();

    // A segment's three header lines, from the file's first line when first is
    // set; false unless the name is a word (its first word: written, when
    // given, gets the whole name the line holds), the frame count >= 0 and
    // the frame time above 0. Each false but the one at the end of the file
    // reports why (Error).
    bool ReadHeader(KString& name, int& frames, double& frameTime, bool first, KString* written = nullptr);
    // The channel and units lines, not checked (false, reported, where the
    // file ends before them).
    bool ReadAnimationHeader();
    // One row: translation in centimetres, rotation in degrees, scaling 1
    // (its columns must be numbers; their values are not kept); false,
    // reported, for a row that does not read.
    bool ReadAnimationFrame(KZeqVector4& t, KZeqVector4& r, KZeqVector4& s);
    // Skips one line of a segment.
    bool SkipRow() { return NextLine(); }

    // A segment's name as the reader takes it from what follows "Segment:": its first word, of at
    // most kMaxStringLength bytes; empty for none.
    static std::string SegmentName(std::string_view text);
    // What the reader reads a name written as (index unused: a VPM name keeps no place).
    static KZeqNameRead ReadBack(const std::string& name, std::size_t index);

    // The frame time as the reader reads what PrintHeader writes for it (six digits).
    static double FrameTimeReadBack(double frameTime);

    // A line break in name is written as '_': the segment's lines would break there.
    bool PrintHeader(const KString& name, int frames, double frameTime);
    bool PrintAnimationHeader();
    // Translation in centimetres (written in inches), scaling as a factor
    // (written in percent).
    bool PrintAnimationFrame(KZeqVector4 t, KZeqVector4 r, KZeqVector4 s);
};

}  // namespace zeqsdk_400

#endif
