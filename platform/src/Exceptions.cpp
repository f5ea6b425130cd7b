// Fatal signals as unhandled exceptions.
#include "win/excpt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

// The handler loads this on whichever thread gets the signal, while SetUnhandledExceptionFilter
// may be swapping it, so it is atomic. Null means no filter: a fatal signal then goes straight to
// its default action.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_pFilter{nullptr};
// Keeps a second install from saving OnFatalSignal itself as the previous action, which
// RemoveHandlers would then put back.
bool g_bHandlersInstalled = false;
const int g_aFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
// Slot i belongs to g_aFatalSignals[i]. InstallHandlers fills it and RemoveHandlers restores from
// it, so both loops must walk the same list.
struct sigaction g_aPreviousActions[sizeof(g_aFatalSignals) / sizeof(g_aFatalSignals[0])];
// An empty string means the path is not resolved yet. InstallHandlers and GetProgramPath fill it
// the same way.
char g_szProgramPath[4096];

// Room to run the filter when the stack itself overflowed.
alignas(16) char g_AlternateStack[64 * 1024];

void FillContext(const ucontext_t* uc, CONTEXT* ctx)
{
    // Clearing first leaves zero in each field not copied below, and gives a null uc an all-zero
    // context.
    std::memset(ctx, 0, sizeof(*ctx));
    if (!uc) return;
    const greg_t* r = uc->uc_mcontext.gregs;
    ctx->Rax = uint64_t(r[REG_RAX]);
    ctx->Rbx = uint64_t(r[REG_RBX]);
    ctx->Rcx = uint64_t(r[REG_RCX]);
    ctx->Rdx = uint64_t(r[REG_RDX]);
    ctx->Rsi = uint64_t(r[REG_RSI]);
    ctx->Rdi = uint64_t(r[REG_RDI]);
    ctx->Rbp = uint64_t(r[REG_RBP]);
    ctx->Rsp = uint64_t(r[REG_RSP]);
    ctx->Rip = uint64_t(r[REG_RIP]);
    ctx->R8 = uint64_t(r[REG_R8]);
    ctx->R9 = uint64_t(r[REG_R9]);
    ctx->R10 = uint64_t(r[REG_R10]);
    ctx->R11 = uint64_t(r[REG_R11]);
    ctx->R12 = uint64_t(r[REG_R12]);
    ctx->R13 = uint64_t(r[REG_R13]);
    ctx->R14 = uint64_t(r[REG_R14]);
    ctx->R15 = uint64_t(r[REG_R15]);
    ctx->EFlags = uint32_t(r[REG_EFL]);
    // CSGSFS packs cs, gs and fs as 16-bit fields.
    uint64_t csgsfs = uint64_t(r[REG_CSGSFS]);
    // The top 16 bits are read as ss. A value of 0x002B000000000033 gives cs 0x33, gs 0, fs 0 and
    // ss 0x2B.
    ctx->SegCs = uint16_t(csgsfs & 0xFFFF);
    ctx->SegGs = uint16_t((csgsfs >> 16) & 0xFFFF);
    ctx->SegFs = uint16_t((csgsfs >> 32) & 0xFFFF);
    ctx->SegSs = uint16_t((csgsfs >> 48) & 0xFFFF);
}

void OnFatalSignal(int nSignal, siginfo_t* pInfo, void* pContext)
{
    // Loaded once, so the null test and the call use the same pointer even if the filter is
    // swapped in between.
    LPTOP_LEVEL_EXCEPTION_FILTER pFilter = g_pFilter.load();
    if (pFilter) {
        // The record and the context live on the handler's stack, so the filter must not keep
        // pointers to them after it returns.
        EXCEPTION_RECORD record;
        std::memset(&record, 0, sizeof(record));
        CONTEXT context;
        const ucontext_t* uc = static_cast<const ucontext_t*>(pContext);
        FillContext(uc, &context);
        record.ExceptionCode = ExceptionCodeFromSignal(nSignal, pInfo ? pInfo->si_code : 0);
        // The fault address of the report is where the code stood.
        record.ExceptionAddress = reinterpret_cast<PVOID>(uintptr_t(context.Rip));
        // For these two signals si_addr is the data address that was touched. It goes into the
        // second parameter, apart from ExceptionAddress, which is the instruction. The first
        // parameter stays 0.
        if (pInfo && (nSignal == SIGSEGV || nSignal == SIGBUS)) {
            record.NumberParameters = 2;
            record.ExceptionInformation[0] = 0;
            record.ExceptionInformation[1] = reinterpret_cast<uintptr_t>(pInfo->si_addr);
        }
        EXCEPTION_POINTERS pointers = {&record, &context};
        // The filter's answer is not used: once it returns, the process goes on to die, so a
        // filter cannot resume the program.
        pFilter(&pointers);
    }
    // Die of the same signal with its default action.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // The default action must be in place before the signal is unblocked and raised, or raise
    // would enter this handler again.
    sigaction(nSignal, &dfl, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, nSignal);
    // The kernel blocks a signal while its handler runs. Without this step the raised signal would
    // only stay pending until the handler returned.
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(nSignal);
}

void InstallHandlers()
{
    if (g_bHandlersInstalled) return;
    // readlink writes no terminator, so one byte is held back for it. A failure returns -1 and
    // leaves an empty string.
    ssize_t n = readlink("/proc/self/exe", g_szProgramPath, sizeof(g_szProgramPath) - 1);
    g_szProgramPath[n > 0 ? n : 0] = '\0';

    stack_t altStack;
    std::memset(&altStack, 0, sizeof(altStack));
    altStack.ss_sp = g_AlternateStack;
    altStack.ss_size = sizeof(g_AlternateStack);
    // An alternate stack belongs to the thread that sets it, so this covers the calling thread
    // only.
    sigaltstack(&altStack, nullptr);

    for (size_t i = 0; i < sizeof(g_aFatalSignals) / sizeof(g_aFatalSignals[0]); ++i) {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_sigaction = OnFatalSignal;
        // SA_ONSTACK moves the handler to the alternate stack; after a stack overflow there would
        // be no room to enter it otherwise. SA_SIGINFO selects the three-argument form that
        // OnFatalSignal has.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        // Only the signal being handled is blocked meanwhile. A different fatal signal raised
        // inside the filter enters OnFatalSignal again.
        sigemptyset(&action.sa_mask);
        sigaction(g_aFatalSignals[i], &action, &g_aPreviousActions[i]);
    }
    g_bHandlersInstalled = true;
}

void RemoveHandlers()
{
    if (!g_bHandlersInstalled) return;
    // The alternate stack stays registered. Its memory is static, so it remains valid.
    for (size_t i = 0; i < sizeof(g_aFatalSignals) / sizeof(g_aFatalSignals[0]); ++i)
        sigaction(g_aFatalSignals[i], &g_aPreviousActions[i], nullptr);
    g_bHandlersInstalled = false;
}

} // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER pFilter)
{
    // The filter is swapped before the handlers change. A first install thus has its filter ready
    // when the first signal can arrive, and on removal a late signal finds null and just dies.
    LPTOP_LEVEL_EXCEPTION_FILTER pPrevious = g_pFilter.exchange(pFilter);
    if (pFilter) InstallHandlers();
    else RemoveHandlers();
    return pPrevious;
}

DWORD ExceptionCodeFromSignal(int nSignal, int nSiCode)
{
    switch (nSignal) {
    case SIGSEGV:
        return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        // Only a misaligned address gets its own code; other bus errors, such as touching a mapped
        // file past its end, count as page errors.
        return nSiCode == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return (nSiCode == ILL_PRVOPC || nSiCode == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION
                                                               : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGTRAP:
        return nSiCode == TRAP_TRACE ? EXCEPTION_SINGLE_STEP : EXCEPTION_BREAKPOINT;
    case SIGFPE:
        // Each branch here returns, the default included, so control cannot fall into the SIGABRT
        // case.
        switch (nSiCode) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default: return EXCEPTION_FLT_INVALID_OPERATION;
        }
    case SIGABRT:
        return EXCEPTION_ABORT;
    default:
        return EXCEPTION_NONCONTINUABLE_EXCEPTION;
    }
}

bool IsReadableMemory(const void* p, size_t cb)
{
    if (!p || cb == 0) return false;
    // Rejects a range that wraps past the top of the address space, such as p = 0xFFFFFFFFFFFFFFF0
    // with cb = 0x20, whose end would be 0x10.
    if (reinterpret_cast<uintptr_t>(p) + cb < reinterpret_cast<uintptr_t>(p)) return false;
    // Reading our own memory through the kernel fails with EFAULT instead of faulting.
    char buffer[64];
    // At most 64 bytes are probed, so true speaks for the start of a longer range only. A 64-bit
    // ELF header is exactly 64 bytes and a program header 56.
    if (cb > sizeof(buffer)) cb = sizeof(buffer);
    struct iovec local = {buffer, cb};
    struct iovec remote = {const_cast<void*>(p), cb};
    ssize_t n = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    return n == ssize_t(cb);
}

// Segments are counted from 1 and the offset is taken from the segment's start. When this returns
// false the module name may already be filled in, while segment and offset are 0. With cchModule 0
// the name buffer is not touched.
bool GetModuleSegmentOfAddress(const void* pAddress, char* pszModule, DWORD cchModule,
                               DWORD* pdwSegment, uintptr_t* pOffset)
{
    if (cchModule) pszModule[0] = '\0';
    *pdwSegment = 0;
    *pOffset = 0;
    Dl_info info;
    if (!pAddress || dladdr(pAddress, &info) == 0 || !info.dli_fbase) return false;
    // The program itself is named by its full path, not by the name it was started under.
    Dl_info self;
    // A function of this file serves as a probe: the module with the same load base is the one
    // this code is linked into.
    bool inProgram = dladdr(reinterpret_cast<const void*>(&GetProgramPath), &self) != 0 &&
                     self.dli_fbase == info.dli_fbase;
    const char* name = (inProgram || !info.dli_fname || !*info.dli_fname) ? GetProgramPath() : info.dli_fname;
    if (cchModule) {
        size_t n = std::strlen(name);
        // Cuts a long name to fit with its terminator: 300 characters into a buffer of 260 copies
        // 259.
        if (n >= cchModule) n = cchModule - 1;
        std::memcpy(pszModule, name, n);
        pszModule[n] = '\0';
    }
    // The loaded segments of the module, in the order of its program headers.
    const auto* base = static_cast<const unsigned char*>(info.dli_fbase);
    if (!IsReadableMemory(base, sizeof(ElfW(Ehdr)))) return false;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(base);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return false;
    const auto* phdrs = reinterpret_cast<const ElfW(Phdr)*>(base + header->e_phoff);
    if (!IsReadableMemory(phdrs, sizeof(ElfW(Phdr)))) return false;
    // Position-independent modules are loaded at a bias; the first segment's address tells it.
    uintptr_t bias = 0;
    for (int i = 0; i < header->e_phnum; ++i)
        if (phdrs[i].p_type == PT_LOAD) {
            // The first segment's address is rounded down to its alignment before it is compared
            // with the load base. With base and p_vaddr both 0x400000 the bias is 0; with p_vaddr
            // 0 the bias is the base itself. An alignment of 0 leaves the address unrounded.
            bias = reinterpret_cast<uintptr_t>(base) - (phdrs[i].p_vaddr & ~uintptr_t(phdrs[i].p_align ? phdrs[i].p_align - 1 : 0));
            break;
        }
    uintptr_t address = reinterpret_cast<uintptr_t>(pAddress);
    DWORD segment = 0;
    for (int i = 0; i < header->e_phnum; ++i) {
        if (phdrs[i].p_type != PT_LOAD) continue;
        ++segment;
        uintptr_t start = bias + phdrs[i].p_vaddr;
        // The memory size exceeds the file size where a segment ends in zero-filled data, so
        // addresses there are found too.
        uintptr_t size = phdrs[i].p_memsz > phdrs[i].p_filesz ? phdrs[i].p_memsz : phdrs[i].p_filesz;
        if (address >= start && address <= start + size) {
            *pdwSegment = segment;
            *pOffset = address - start;
            return true;
        }
    }
    return false;
}

const char* GetProgramPath()
{
    // Covers callers that come before any handler is installed. If readlink fails the string stays
    // empty, and the next call tries again. The result is a static buffer that callers must not
    // free.
    if (!g_szProgramPath[0]) {
        ssize_t n = readlink("/proc/self/exe", g_szProgramPath, sizeof(g_szProgramPath) - 1);
        g_szProgramPath[n > 0 ? n : 0] = '\0';
    }
    return g_szProgramPath;
}
