/*
 * Pins the texts that the engine's error helpers produce from DirectX codes and failed operations.
 * The reporters and the debug stream write into a TraceCapture, which the tests read back as lines
 * or as one string. CErrorContext is checked through its own text and through the global context
 * and getters that follow it, ThrowError through the pointer it throws. Long texts are pushed past
 * each limit to pin the exact length kept. The message box hook and the captured debug text
 * outlive a single call, so the tests reset them.
 */
#include "3derr.h"
#include "DebugStream.h"
#include "TraceCapture.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ErrorReporters, NamesKnownAndUnknownCodesAndReturnThem)
{
    TraceCapture trace;
    EXPECT_EQ(ReportDDError(int32_t(0x887601C2u), "C:\\engine\\directx.cpp", 12), int32_t(0x887601C2u));
    EXPECT_EQ(ReportDDError(int32_t(0x88760999u), "f.cpp", 3), int32_t(0x88760999u));
    EXPECT_EQ(ReportD3DError(0, "f.cpp", 4), 0);
    ReportD3DError(int32_t(0x887601C2u), "f.cpp", 5); // a DirectDraw code goes on to DirectDraw
    ReportD3DError(int32_t(0x887602F8u), "f.cpp", 6);
    ReportDIError(int32_t(0x8007001Eu), "k.cpp", 7);
    // An unknown DirectSound code is shown in decimal alone, while DirectDraw adds the hexadecimal
    // form after it.
    ReportDSError(42, "s.cpp", 8);
    ReportDDError(int32_t(0x80004005u), "f.cpp", 9);
    // The spacing is part of the check. DirectDraw lines have no blank before the colon and the
    // other three reporters do, so "f.cpp(5):" shows that DirectDraw formatted the code handed on
    // by ReportD3DError.
    const std::vector<std::string> expected = {
        "C:\\engine\\directx.cpp(12): DirectDraw Error DDERR_SURFACELOST",
        "f.cpp(3): DirectDraw Error Unknown Error#-2005530215 (0x88760999)",
        "f.cpp(5): DirectDraw Error DDERR_SURFACELOST",
        "f.cpp(6) : Direct3D Error D3DERR_SCENE_IN_SCENE",
        "k.cpp(7) : DirectInput Error DIERR_INPUTLOST",
        "s.cpp(8) : DirectSound Error Unknown Error#42",
        "f.cpp(9): DirectDraw Error DDERR_GENERIC",
    };
    EXPECT_EQ(TraceCapture::Lines(), expected);
}

TEST(ErrorReporters, DirectXErrorTexts)
{
    // The trailing blanks belong to the text and STREQ compares them. The same code reads
    // DDERR_GENERIC when it goes through ReportDDError.
    EXPECT_STREQ(GetDirectXErrorText(int32_t(0x80004005u)), "DPERR_GENERIC                   ");
    EXPECT_STREQ(GetDirectXErrorText(0), "DP_OK                           ");
    EXPECT_STREQ(GetDirectXErrorText(int32_t(0x887601C2u)),
                 "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface "
                 "object representing this surface should have Restore called on it.");
    // Compares the 22 characters of the name only, so whatever follows it in the text is left
    // open.
    EXPECT_EQ(std::strncmp(GetDirectXErrorText(int32_t(0x887602BCu)), "D3DERR_BADMAJORVERSION", 22), 0);
    EXPECT_STREQ(GetDirectXErrorText(1), "general error");
    EXPECT_STREQ(GetDirectXErrorText(12345), "Unrecognized error value.");
}

TEST(ErrorContext, MessagesOperationsAndAppend)
{
    CErrorContext ctx;
    ctx.SetMessage(CErrorContext::MSG_VIDEO_MODE, "d.cpp", 10, 800, 600, 16);
    EXPECT_STREQ(ctx.m_szText, "Video Mode: 800x600 16bpp");
    EXPECT_STREQ(g_ErrorContext.m_szText, "Video Mode: 800x600 16bpp") << "mirrored into the global context";
    // A number without a text of its own is stored in m_nMessage, but the previous text stays.
    ctx.SetMessage(4242, "d.cpp", 11);
    EXPECT_STREQ(ctx.m_szText, "Video Mode: 800x600 16bpp");
    EXPECT_EQ(ctx.m_nMessage, 4242);

    ctx.SetOperation("C:\\engine\\directx.cpp", 77, "g_lpDD->CreateSurface(%s)", "&ddsd");
    // The appended text starts on a new line after "\r\n". AppendFormat takes no file or line, so
    // the getters below still give those of SetOperation.
    ctx.AppendFormat("%s=0x%08X", "ddsd.dwSize", 108u);
    EXPECT_STREQ(ctx.m_szText, "g_lpDD->CreateSurface(&ddsd)\r\nddsd.dwSize=0x0000006C");
    EXPECT_STREQ(GetErrorContextFile(), "C:\\engine\\directx.cpp");
    EXPECT_EQ(GetErrorContextLine(), 77);

    // A text with "%" in it is kept as it stands by an unknown code.
    ctx.SetOperation("x", 1, "%s", "100%s done");
    ctx.SetMessage(1, "x", 2);
    EXPECT_STREQ(ctx.m_szText, "100%s done");
    // MSG_NONE leaves a single blank, not an empty string.
    ctx.SetMessage(CErrorContext::MSG_NONE, "x", 3);
    EXPECT_STREQ(ctx.m_szText, " ");
}

TEST(ErrorContext, AppendIsBoundedAndReportShowsTheOperation)
{
    CErrorContext ctx;
    ctx.SetOperation("f", 1, "start");
    const std::string longLine(600, 'x');
    ctx.AppendFormat("%s", longLine.c_str());
    ctx.AppendFormat("%s", longLine.c_str());
    // 5 + 600 + 600 characters are more than the text can hold, so the second append is cut and
    // the length stops at 1023.
    EXPECT_EQ(std::strlen(ctx.m_szText), 1023u);

    // Static, so that the lambda below can reach it without a capture.
    static std::string shown;
    SetErrorMessageBox([](unsigned int, const char* text) {
        shown = text;
        return 1;
    });
    ctx.SetOperation("C:\\engine\\directx.cpp", 300, "g_lpDD->SetDisplayMode(640, 480, 16)");
    EXPECT_EQ(ctx.Report(), 1);
    EXPECT_EQ(shown, "Failed To: \n\ng_lpDD->SetDisplayMode(640, 480, 16).\nFile: C:\\engine\\directx.cpp\nLine: 300");
    // The hook is not tied to ctx and would otherwise still be set for later tests.
    SetErrorMessageBox(nullptr);
}

TEST(ThrowError, ThrowsTheFormattedTextCutAt255)
{
    try {
        ThrowError("bad %s %d", "thing", 7);
        FAIL();
    } catch (const char* p) {
        EXPECT_STREQ(p, "bad thing 7");
    }
    try {
        // The temporary string is destroyed while the stack unwinds, before the handler runs, so
        // the thrown pointer must refer to text kept elsewhere.
        ThrowError("%s", std::string(400, 'a').c_str());
    } catch (const char* p) {
        EXPECT_EQ(std::strlen(p), 255u);
    }
}

TEST(DebugStream, GuardedCallsReportEveryNonZeroResult)
{
    TraceCapture trace;
    auto call = [](int32_t r) { return r; };
    GUARDED_CALL(call(0));
    EXPECT_EQ(TraceCapture::Debug(), "");
    EXPECT_EQ(g_hrLastError, 0);

    ReportFailedCall("tree/Managed Material", 94, "dxi::Make_Material(Get_Device(), M)", int32_t(0x80004005u));
    EXPECT_EQ(TraceCapture::Debug(), "tree/Managed Material(94): Error:   _  -2147467259\n"
                                     "dxi::Make_Material(Get_Device(), M): DPERR_GENERIC                   \n");
    TraceCapture::Debug().clear();
    // The result 1 is positive, which HRESULT rules count as success; the macro reports it all the
    // same, because it tests for non-zero.
    GUARDED_CALL(call(1));
    EXPECT_EQ(g_hrLastError, 1);
    EXPECT_NE(TraceCapture::Debug().find("  _  1\ncall(1): general error\n"), std::string::npos);
}

TEST(DebugStream, LongWritesAreCutAndEmptyStringsWriteNothing)
{
    TraceCapture trace;
    DebugStreamPrintf(g_DebugStream, "%s", std::string(3000, 'z').c_str());
    EXPECT_EQ(TraceCapture::Debug().size(), 2047u);
    TraceCapture::Debug().clear();
    g_DebugStream << std::string() << 5;
    EXPECT_EQ(TraceCapture::Debug(), "5");
}
