// libFuzzer entry: every input goes through the BMP and packed-bitmap readers and, when it
// is a picture, through every conversion.
#include "BitmapFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bmpfuzz::ExerciseBitmapBytes(data, size);
    return 0;
}
