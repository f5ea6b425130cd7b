// libFuzzer entry: every input goes through the BMP and packed-bitmap readers and, when it
// is a small picture, through every conversion. Larger pictures are only read: converting
// them costs time that finds nothing a small one does not.
#include "BitmapFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bmpfuzz::ExerciseBitmapBytes(data, size, 12);
    return 0;
}
