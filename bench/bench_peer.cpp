// The rasteriser beside Mesa's llvmpipe on the same frames: bench_peer CAPTURE.cap ...
// draws each frame that a benchmark recorded (KOLVANE_BENCH_CAPTURE=FOLDER: the same
// screen-space triangles, states, textures, fog and clears) with this rasteriser and with
// llvmpipe through OpenGL, at 1, 2, 4 and 8 threads (--threads=1,2,4,8), and prints per frame
// and thread count the best time of each, their ratio and the pixels each wrote (the two
// counts must agree within a fraction of a percent for the frames to be matched). llvmpipe
// runs in a child process per thread count (LP_NUM_THREADS). Built only where Mesa's EGL and
// OpenGL are found; the game never links them.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include "d3d/RasterCapture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace kvd3d;

namespace {

// Replays captured frames through two renderers and prints their times side by side. The parent
// process reads a capture and times Rasterizer itself, then starts this same program again as a
// child for each thread count; the child replays the capture in OpenGL and answers with one line
// of text over a pipe. Both sides draw a frame untimed first, which also yields the pixel count,
// and then keep the fastest of the timed frames. A capture is a list of ops in drawing order,
// whose triangles refer by index to states, and those to textures.
constexpr int kFrames = 30; // frames drawn each time; the best counts

// Only differences between two calls mean anything; the steady clock does not jump when the system
// time is set.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// ---- This rasteriser ---------------------------------------------------------------------------

double OursBest(const RasterCapture& c, int nThreads, uint64_t* pPixels)
{
    // Both surfaces and the rasteriser live through all the draws, so what the untimed first draw
    // sets up is there for the timed ones.
    std::vector<uint16_t> colour, depth;
    Rasterizer r;
    r.SetThreads(nThreads);
    *pPixels = DrawRasterCapture(c, r, &colour, &depth); // warm
    // Starts above any real frame time. The minimum is kept because other work on the machine can
    // only lengthen a frame.
    double best = 1e9;
    for (int i = 0; i < kFrames; ++i) {
        const double t0 = Now();
        DrawRasterCapture(c, r, &colour, &depth);
        best = std::min(best, Now() - t0);
    }
    return best;
}

// ---- llvmpipe ----------------------------------------------------------------------------------

const char* kVertex = R"(#version 330 core
layout(location = 0) in vec4 aPos;   // x, y, z, 1/w as the rasteriser gets them
layout(location = 1) in vec4 aColour; // 0..255
layout(location = 2) in float aFog;   // 0 all fog .. 255 none
layout(location = 3) in vec2 aUV;
uniform vec2 uSize;
out vec4 vColour;
out float vFog;
out vec2 vUV;
void main()
{
    float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
    gl_Position = vec4((aPos.x / uSize.x * 2.0 - 1.0) * w, (1.0 - aPos.y / uSize.y * 2.0) * w, (aPos.z * 2.0 - 1.0) * w, w);
    vColour = aColour / 255.0;
    vFog = aFog / 255.0;
    vUV = aUV;
}
)";

// The order of the steps matters: the colour key drops a texel before blending, the alpha test
// sees the blended alpha, and fog comes last and leaves alpha alone. Blend numbers without a
// branch of their own end in the modulate branch, where uTexAlpha chooses between the texture's
// alpha and the vertex's. The key comparison allows half an 8-bit step per channel, because the
// sampled colour is a float.
const char* kFragment = R"(#version 330 core
in vec4 vColour;
in float vFog;
in vec2 vUV;
uniform int uBlend;      // 0 no texture, else the texture blend of the state
uniform bool uTexAlpha;
uniform sampler2D uTexture;
uniform bool uKey;
uniform vec3 uKeyColour;
uniform bool uFog;
uniform vec3 uFogColour;
uniform int uAlphaFunc;  // 0: no alpha test
uniform float uAlphaRef;
out vec4 fragColour;
void main()
{
    vec4 c = vColour;
    if (uBlend != 0) {
        vec4 t = texture(uTexture, vUV);
        if (uKey && all(lessThan(abs(t.rgb - uKeyColour), vec3(0.5 / 255.0)))) discard;
        if (uBlend == 1 || uBlend == 6 || uBlend == 7) c = t;                        // decal, decal mask, copy
        else if (uBlend == 3) c.rgb = mix(c.rgb, t.rgb, t.a);                        // decal alpha
        else if (uBlend == 4) c *= t;                                                 // modulate alpha
        else if (uBlend == 8) c.rgb = min(c.rgb + t.rgb, vec3(1.0));                 // add
        else { c.rgb *= t.rgb; if (uTexAlpha) c.a = t.a; }                            // modulate
    }
    if (uAlphaFunc == 5 && !(c.a > uAlphaRef)) discard;
    if (uAlphaFunc == 7 && !(c.a >= uAlphaRef)) discard;
    if (uFog) c.rgb = mix(uFogColour, c.rgb, vFog);
    fragColour = c;
}
)";

// Returns a compiled shader or ends the process with status 3. This runs only in the child, so the
// parent sees a failed run and carries on with its table.
GLuint Shader(GLenum kind, const char* text)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "shader: %s\n", log);
        std::exit(3);
    }
    return s;
}

// The two "both" factors have no case here and would become GL_ONE; SetState splits them into a
// real pair before calling.
GLenum BlendOf(uint8_t f)
{
    switch (f) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSrcColor: return GL_SRC_COLOR;
    case BlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestAlpha: return GL_DST_ALPHA;
    case BlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestColor: return GL_DST_COLOR;
    case BlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

// Values without a case, among them the always-pass comparison, let every fragment through.
GLenum CompareOf(uint8_t f)
{
    switch (f) {
    case CmpNever: return GL_NEVER;
    case CmpLess: return GL_LESS;
    case CmpEqual: return GL_EQUAL;
    case CmpLessEqual: return GL_LEQUAL;
    case CmpGreater: return GL_GREATER;
    case CmpNotEqual: return GL_NOTEQUAL;
    case CmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Border addressing is drawn as a clamp to the edge; modes not named here repeat.
GLenum WrapOf(uint8_t a)
{
    return a == AddrMirror ? GL_MIRRORED_REPEAT : (a == AddrClamp || a == AddrBorder) ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

// A texture in its own format where OpenGL has it, else decoded to 8-8-8-8.
GLuint UploadTexture(const RasterCapture::Texture& t)
{
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows follow one another without padding. With the default alignment of 4, a 16-bit row of 5
    // texels would be read as 12 bytes instead of 10.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int bpp = BytesPerPixel(t.format);
    if (t.format == PixelFormat::R5G6B5 || t.format == PixelFormat::A4R4G4B4) {
        // The pitch is in bytes but OpenGL counts a row in texels, two bytes each here: a pitch of
        // 512 becomes 256.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, t.nPitch / 2);
        // Both uploads name the bit layout of the captured words, so no texel is converted here.
        // For 4-4-4-4, BGRA with the reversed type puts blue in the lowest four bits and alpha in
        // the highest.
        if (t.format == PixelFormat::R5G6B5)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, t.nWidth, t.nHeight, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, t.bytes.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA4, t.nWidth, t.nHeight, 0, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV,
                         t.bytes.data());
        // The row length is state of the context, not of the texture; left set, it would skew the
        // next decoded upload, whose rows are tightly packed.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return id;
    }
    std::vector<uint8_t> rgba(size_t(t.nWidth) * size_t(t.nHeight) * 4);
    for (int y = 0; y < t.nHeight; ++y)
        for (int x = 0; x < t.nWidth; ++x) {
            uint32_t argb = 0xFF000000u;
            const uint8_t* p = t.bytes.data() + size_t(y) * size_t(t.nPitch);
            // A palettised texture without a palette comes out opaque black. In P4 the even texel
            // is the high half of its byte: x = 5 reads byte 2 and takes the low four bits.
            if (t.format == PixelFormat::P8) argb = t.palette.empty() ? 0xFF000000u : t.palette[p[x]];
            else if (t.format == PixelFormat::P4) argb = t.palette.empty() ? 0xFF000000u : t.palette[(x & 1) ? (p[x / 2] & 15) : (p[x / 2] >> 4)];
            else {
                // Cleared first, since formats narrower than four bytes fill only the low bytes on
                // a little-endian machine. The copy also avoids an unaligned read.
                uint32_t raw = 0;
                std::memcpy(&raw, p + size_t(x) * size_t(bpp), size_t(bpp));
                argb = DecodePixel(t.format, raw);
            }
            uint8_t* q = rgba.data() + (size_t(y) * size_t(t.nWidth) + size_t(x)) * 4;
            // From a packed ARGB word to bytes in RGBA order: 0xFF102030 is stored as 10 20 30 FF.
            q[0] = uint8_t(argb >> 16);
            q[1] = uint8_t(argb >> 8);
            q[2] = uint8_t(argb);
            q[3] = uint8_t(argb >> 24);
        }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.nWidth, t.nHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return id;
}

// The OpenGL objects of the child's one context, filled in once by RunLlvmpipe. The uniform
// locations have no initial value and must be looked up after linking, before SetState runs. Entry
// i of textures belongs to entry i of the capture's textures, which lets SetState use one index
// for both.
struct GlFrame {
    GLuint program = 0, vao = 0, vbo = 0, fbo = 0, query = 0;
    std::vector<GLuint> textures;
    GLint uSize, uBlend, uTexAlpha, uKey, uKeyColour, uFog, uFogColour, uAlphaFunc, uAlphaRef;
};

// Translates one captured state in full, so that nothing of the state before it shows through. The
// program must be in use already, because glUniform calls act on the current program.
void SetState(const GlFrame& g, const RasterCapture& c, const RasterCapture::State& s)
{
    const RasterState& st = s.state;
    // Depth needs both the depth flag of the captured entry and the state's own switch. In OpenGL
    // a disabled depth test also stops depth writes, whatever mask is set below.
    if (s.bDepth && st.bZEnable) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareOf(st.zFunc));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(s.bDepth && st.bZWrite ? GL_TRUE : GL_FALSE);
    if (st.bAlphaBlend) {
        glEnable(GL_BLEND);
        uint8_t src = st.srcBlend, dst = st.destBlend;
        // Each "both" factor stands for a source and destination pair and overrides the captured
        // destination factor. The first line leaves src at a plain factor, so the second cannot
        // match after it.
        if (src == BlendBothSrcAlpha) src = BlendSrcAlpha, dst = BlendInvSrcAlpha;
        if (src == BlendBothInvSrcAlpha) src = BlendInvSrcAlpha, dst = BlendSrcAlpha;
        glBlendFunc(BlendOf(src), BlendOf(dst));
    } else {
        glDisable(GL_BLEND);
    }
    const int32_t l = std::max(0, st.clipLeft), t = std::max(0, st.clipTop);
    const int32_t r = std::min(c.nWidth, st.clipRight), b = std::min(c.nHeight, st.clipBottom);
    // OpenGL counts rows from the bottom, the capture from the top: with a height of 480, a clip
    // from 100 to 300 starts at 180 and is 200 high. An empty clip becomes size 0, since a
    // negative size is an OpenGL error that would keep the old scissor.
    glScissor(l, c.nHeight - b, std::max(0, r - l), std::max(0, b - t));
    // Only the first texture stage is replayed. A negative index means no texture, and uBlend 0
    // then keeps the shader from sampling whatever is still bound.
    const int32_t tex = s.tex[0];
    glUniform1i(g.uBlend, tex >= 0 ? st.texBlend : 0);
    if (tex >= 0) {
        const RasterCapture::Texture& tx = c.textures[size_t(tex)];
        glBindTexture(GL_TEXTURE_2D, g.textures[size_t(tex)]);
        // Neither minifying filter uses mipmaps. Only level 0 is uploaded, and OpenGL's default
        // filter would make such a texture incomplete.
        const GLint mag = st.bLinearMag ? GL_LINEAR : GL_NEAREST, min = st.bLinearMin ? GL_LINEAR : GL_NEAREST;
        // Filters and wrapping are stored in the texture object, so they are set again for each
        // state: two states may use one texture differently.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapOf(st.addressU));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapOf(st.addressV));
        // Palettised textures count as having alpha because their palette entries are full ARGB
        // words.
        glUniform1i(g.uTexAlpha, FormatHasAlpha(tx.format) || IsPalettised(tx.format));
        // The state and the texture must both ask for the key; palettised textures are never keyed
        // in the shader.
        const bool bKey = st.bColorKey && tx.bColorKey && !IsPalettised(tx.format);
        glUniform1i(g.uKey, bKey);
        if (bKey) {
            // The key is held as a raw pixel of the texture's format, so it is decoded before it
            // can be compared with a sampled colour.
            const uint32_t k = DecodePixel(tx.format, tx.dwKeyLow);
            glUniform3f(g.uKeyColour, float((k >> 16) & 255) / 255.0f, float((k >> 8) & 255) / 255.0f, float(k & 255) / 255.0f);
        }
    }
    glUniform1i(g.uFog, st.bFog);
    glUniform3f(g.uFogColour, float((st.dwFogColor >> 16) & 255) / 255.0f, float((st.dwFogColor >> 8) & 255) / 255.0f,
                float(st.dwFogColor & 255) / 255.0f);
    // 0 matches neither of the shader's two comparisons, which turns the test off.
    glUniform1i(g.uAlphaFunc, st.bAlphaTest ? st.alphaFunc : 0);
    glUniform1f(g.uAlphaRef, float(st.alphaRef) / 255.0f);
}

// One frame: the ops in order, triangles of one state in one draw.
void DrawGlFrame(const GlFrame& g, const RasterCapture& c)
{
    // The first clear must reach the whole surface. The frame before may have left a small scissor
    // or a closed depth mask, and glClear obeys both.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // Stands for "no state set yet", so the first triangles call SetState.
    uint32_t nState = UINT32_MAX;
    size_t i = 0;
    while (i < c.ops.size()) {
        const RasterCapture::Op& op = c.ops[i];
        if (op.kind != RasterCapture::Triangle) {
            // A clear covers only its rectangle, which the scissor provides, with the rows turned
            // over as in SetState.
            glScissor(op.rect[0], c.nHeight - op.rect[3], std::max(0, op.rect[2] - op.rect[0]), std::max(0, op.rect[3] - op.rect[1]));
            if (op.kind == RasterCapture::ClearColour) {
                glClearColor(float((op.dwValue >> 16) & 255) / 255.0f, float((op.dwValue >> 8) & 255) / 255.0f,
                             float(op.dwValue & 255) / 255.0f, float(op.dwValue >> 24) / 255.0f);
                glClear(GL_COLOR_BUFFER_BIT);
            } else {
                // The last state may have switched depth writes off, which would make the clear do
                // nothing.
                glDepthMask(GL_TRUE);
                glClearDepth(op.z);
                glClear(GL_DEPTH_BUFFER_BIT);
            }
            // The clear has changed the scissor and perhaps the depth mask, so the next triangles
            // must set their state again even if it is the one used before.
            nState = UINT32_MAX;
            ++i;
            continue;
        }
        // The run ends at a clear or at another state, never skipping ahead, so the captured order
        // holds: triangles of states 0, 0, 1, 0 make three draws.
        size_t j = i;
        while (j < c.ops.size() && c.ops[j].kind == RasterCapture::Triangle && c.ops[j].nState == op.nState) ++j;
        if (op.nState != nState) {
            nState = op.nState;
            SetState(g, c, c.states[nState]);
        }
        // Every op owns three vertices in the buffer, clears too, so an op's index gives its first
        // vertex: ops 5 to 7 draw 9 vertices from vertex 15.
        glDrawArrays(GL_TRIANGLES, GLint(i * 3), GLsizei((j - i) * 3));
        i = j;
    }
}

// The child's side: draws the frames with llvmpipe and prints "seconds fragments".
int RunLlvmpipe(const RasterCapture& c)
{
    // The function belongs to an EGL extension and is looked up at run time; without it the
    // display stays EGL_NO_DISPLAY and the child gives up with status 2.
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay dpy = getDisplay ? getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr) : EGL_NO_DISPLAY;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API)) {
        std::fprintf(stderr, "no EGL display without a surface\n");
        return 2;
    }
    // No surface, so no configuration: the frame buffer is an object of the context.
    const EGLConfig config = EGL_NO_CONFIG_KHR;
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // The shaders need version 3.3, and the core profile in turn demands the vertex array object
    // bound below.
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
    if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        std::fprintf(stderr, "no OpenGL 3.3 context\n");
        return 2;
    }
    const char* pszRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // OpenGL may choose another driver in spite of the environment set by the parent, and its
    // times would then be printed under the wrong name.
    if (!pszRenderer || !std::strstr(pszRenderer, "llvmpipe")) {
        std::fprintf(stderr, "the renderer is %s, not llvmpipe\n", pszRenderer ? pszRenderer : "unknown");
        return 2;
    }
    GlFrame g;
    GLuint colour = 0, depth = 0;
    glGenFramebuffers(1, &g.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    // 16-bit colour, and 16-bit depth below, match the uint16_t surfaces that OursBest draws into.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, c.nWidth, c.nHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, c.nWidth, c.nHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "no 5-6-5 frame buffer with 16-bit depth\n");
        return 2;
    }
    glViewport(0, 0, c.nWidth, c.nHeight);
    // Together with z * 2 - 1 in the vertex shader this gives back the captured depth: 0.25
    // becomes -0.5 and then 0.25 again.
    glDepthRange(0.0, 1.0);
    g.program = glCreateProgram();
    glAttachShader(g.program, Shader(GL_VERTEX_SHADER, kVertex));
    glAttachShader(g.program, Shader(GL_FRAGMENT_SHADER, kFragment));
    glLinkProgram(g.program);
    glUseProgram(g.program);
    g.uSize = glGetUniformLocation(g.program, "uSize");
    g.uBlend = glGetUniformLocation(g.program, "uBlend");
    g.uTexAlpha = glGetUniformLocation(g.program, "uTexAlpha");
    g.uKey = glGetUniformLocation(g.program, "uKey");
    g.uKeyColour = glGetUniformLocation(g.program, "uKeyColour");
    g.uFog = glGetUniformLocation(g.program, "uFog");
    g.uFogColour = glGetUniformLocation(g.program, "uFogColour");
    g.uAlphaFunc = glGetUniformLocation(g.program, "uAlphaFunc");
    g.uAlphaRef = glGetUniformLocation(g.program, "uAlphaRef");
    // The vertex shader turns pixels into clip space with this size: at a width of 640, x = 320
    // gives 0. It multiplies the position by w so that the later division restores it, while
    // colours, fog and texture coordinates are interpolated in perspective.
    glUniform2f(g.uSize, float(c.nWidth), float(c.nHeight));
    // Texture unit 0 is the one active from the start, and no call here selects another, so every
    // glBindTexture reaches this sampler.
    glUniform1i(glGetUniformLocation(g.program, "uTexture"), 0);
    // The vertices of every op, three an op (clears' unused), in one buffer.
    struct V { float x, y, z, rhw, r, g, b, a, fog, u, v; };
    std::vector<V> vertices;
    vertices.reserve(c.ops.size() * 3);
    // Clears are not left out, as DrawGlFrame works out vertex positions from op indices.
    for (const RasterCapture::Op& op : c.ops)
        for (const ScreenVertex& s : op.v) vertices.push_back({s.x, s.y, s.z, s.rhw, s.r, s.g, s.b, s.a, s.fog, s.u0, s.v0});
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // Uploaded once, before any timing, so the measured frames hold drawing and state changes but
    // no vertex transfer.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(V)), vertices.data(), GL_STATIC_DRAW);
    // The attribute numbers 0 to 3 are the layout locations in the vertex shader; the four colour
    // floats and the four of the position each form one attribute.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, x)));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, r)));
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, fog)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(offsetof(V, u)));
    for (GLuint a = 0; a < 4; ++a) glEnableVertexAttribArray(a);
    for (const RasterCapture::Texture& t : c.textures) g.textures.push_back(UploadTexture(t));
    glGenQueries(1, &g.query);
    // The fragments written, then the best time of the frames.
    glBeginQuery(GL_SAMPLES_PASSED, g.query);
    // This draw warms the driver up as well. The query counts samples that pass the depth test,
    // without discarded fragments and without clears, and stays out of the timed frames.
    DrawGlFrame(g, c);
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 nFragments = 0;
    // Waits until the result is there, so the counted frame is finished before the first timed one
    // starts.
    glGetQueryObjectui64v(g.query, GL_QUERY_RESULT, &nFragments);
    double best = 1e9;
    for (int i = 0; i < kFrames; ++i) {
        const double t0 = Now();
        DrawGlFrame(g, c);
        // OpenGL may only queue the commands; without this wait the time would leave out much of
        // the drawing.
        glFinish();
        best = std::min(best, Now() - t0);
    }
    // LlvmpipeBest parses exactly this line from the start of the output, so nothing else may go
    // to standard output; messages go to the error output.
    std::printf("%.9f %llu\n", best, static_cast<unsigned long long>(nFragments));
    // An OpenGL error anywhere above gives status 4, and the parent then drops the figures even
    // though they were printed.
    return glGetError() == GL_NO_ERROR ? 0 : 4;
}

// llvmpipe at n threads in a child process: false when it could not draw.
bool LlvmpipeBest(const char* pszSelf, const std::string& capture, int nThreads, double* pSeconds, uint64_t* pFragments)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        // From here on the child's standard output is the pipe, and it stays so across execl.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        const std::string threads = std::to_string(nThreads);
        // Set in the child alone and before execl, so the driver finds the values when it loads
        // and the parent's own environment stays as it was.
        setenv("LP_NUM_THREADS", threads.c_str(), 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("EGL_PLATFORM", "surfaceless", 1);
        execl(pszSelf, pszSelf, "--llvmpipe-child", capture.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves out the flushing of output buffers copied
        // from the parent, which would print their text twice.
        _exit(127);
    }
    // The parent has to drop its own writing end, or read would never report the end of the data.
    close(fds[1]);
    // Zeroed, with the last byte never filled, so sscanf finds a terminated string.
    char buf[256] = {};
    size_t got = 0;
    // A pipe may hand over the line in pieces, so reading goes on until the child closes its end
    // or the buffer is full.
    for (ssize_t r; got + 1 < sizeof buf && (r = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0;) got += size_t(r);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    unsigned long long nFragments = 0;
    // The figures count only if the child ended normally with status 0 and both numbers were read.
    // The comma expression stores the count last and yields true.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(buf, "%lf %llu", pSeconds, &nFragments) == 2 &&
           (*pFragments = nFragments, true);
}

} // namespace

int main(int argc, char** argv)
{
    // Must match the arguments that LlvmpipeBest passes to execl, and comes before the normal
    // options so that the child never starts children of its own.
    if (argc == 3 && std::strcmp(argv[1], "--llvmpipe-child") == 0) {
        RasterCapture c;
        std::string error;
        if (!ReadRasterCapture(argv[2], &c, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        return RunLlvmpipe(c);
    }
    std::vector<int> threads = {1, 2, 4, 8};
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--threads=", 10) == 0) {
            threads.clear();
            // atoi stops at the comma, and anything below 1 or not a number becomes 1: "2,x,8"
            // gives 2, 1, 8. A comma at the end adds nothing.
            for (const char* p = argv[i] + 10; *p;) {
                threads.push_back(std::max(1, std::atoi(p)));
                p = std::strchr(p, ',');
                if (!p) break;
                ++p;
            }
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: bench_peer [--threads=1,2,4,8] CAPTURE.cap ...\n");
        return 2;
    }
    std::printf("%-34s %7s %10s %10s %8s %10s %10s %7s\n", "frame", "threads", "ours ms", "llvmpipe", "ratio",
                "our px", "its px", "px diff");
    // 2 for a capture that could not be read, 1 for a failed llvmpipe run; the latest failure
    // stands, and the remaining work still goes on.
    int nStatus = 0;
    for (const std::string& file : files) {
        RasterCapture c;
        std::string error;
        if (!ReadRasterCapture(file, &c, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            nStatus = 2;
            continue;
        }
        // Without a slash find_last_of returns npos, and npos + 1 wraps to 0, which keeps the
        // whole name. The last four characters are then cut as the extension without looking at
        // them.
        std::string name = file.substr(file.find_last_of('/') + 1);
        if (name.size() > 4) name.resize(name.size() - 4);
        for (int n : threads) {
            uint64_t nOurs = 0, nTheirs = 0;
            // The two sides run one after the other, so their timed frames do not compete for the
            // processor.
            const double ours = OursBest(c, n, &nOurs);
            double theirs = 0;
            if (!LlvmpipeBest(argv[0], file, n, &theirs, &nTheirs)) {
                std::printf("%-34s %7d %10.3f %10s\n", name.c_str(), n, ours * 1e3, "-");
                nStatus = 1;
                continue;
            }
            // Relative to llvmpipe's count: 1010 pixels against 1000 give 1.00%. A count of zero
            // gives 0 instead of a division by zero.
            const double diff = nTheirs ? (double(nOurs) - double(nTheirs)) / double(nTheirs) * 100.0 : 0.0;
            // The ratio is llvmpipe's time over ours, so more than 1 means that this rasteriser is
            // faster: 3 ms against 6 ms prints 2.00x.
            std::printf("%-34s %7d %10.3f %10.3f %7.2fx %10llu %10llu %6.2f%%\n", name.c_str(), n, ours * 1e3,
                        theirs * 1e3, theirs / ours, static_cast<unsigned long long>(nOurs),
                        static_cast<unsigned long long>(nTheirs), diff);
            // Shows each row as soon as it is measured and leaves the buffer empty before the next
            // fork.
            std::fflush(stdout);
        }
    }
    return nStatus;
}
