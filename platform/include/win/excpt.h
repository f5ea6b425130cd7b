// Unhandled exceptions: the platform turns a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP) into an exception record with the x86-64 register
// context and hands it to the installed filter. After the filter the process dies
// of the same signal, so a waiting parent sees a crash.
#pragma once

#include "win/windows.h"

#define EXCEPTION_MAXIMUM_PARAMETERS 15

#define EXCEPTION_GUARD_PAGE ((DWORD)0x80000001u)
#define EXCEPTION_DATATYPE_MISALIGNMENT ((DWORD)0x80000002u)
#define EXCEPTION_BREAKPOINT ((DWORD)0x80000003u)
#define EXCEPTION_SINGLE_STEP ((DWORD)0x80000004u)
#define EXCEPTION_ACCESS_VIOLATION ((DWORD)0xC0000005u)
#define EXCEPTION_IN_PAGE_ERROR ((DWORD)0xC0000006u)
#define EXCEPTION_INVALID_HANDLE ((DWORD)0xC0000008u)
#define EXCEPTION_ILLEGAL_INSTRUCTION ((DWORD)0xC000001Du)
#define EXCEPTION_NONCONTINUABLE_EXCEPTION ((DWORD)0xC0000025u)
#define EXCEPTION_INVALID_DISPOSITION ((DWORD)0xC0000026u)
#define EXCEPTION_ARRAY_BOUNDS_EXCEEDED ((DWORD)0xC000008Cu)
#define EXCEPTION_FLT_DENORMAL_OPERAND ((DWORD)0xC000008Du)
#define EXCEPTION_FLT_DIVIDE_BY_ZERO ((DWORD)0xC000008Eu)
#define EXCEPTION_FLT_INEXACT_RESULT ((DWORD)0xC000008Fu)
#define EXCEPTION_FLT_INVALID_OPERATION ((DWORD)0xC0000090u)
#define EXCEPTION_FLT_OVERFLOW ((DWORD)0xC0000091u)
#define EXCEPTION_FLT_STACK_CHECK ((DWORD)0xC0000092u)
#define EXCEPTION_FLT_UNDERFLOW ((DWORD)0xC0000093u)
#define EXCEPTION_INT_DIVIDE_BY_ZERO ((DWORD)0xC0000094u)
#define EXCEPTION_INT_OVERFLOW ((DWORD)0xC0000095u)
#define EXCEPTION_PRIV_INSTRUCTION ((DWORD)0xC0000096u)
#define EXCEPTION_STACK_OVERFLOW ((DWORD)0xC00000FDu)
// An abort (SIGABRT): the status of a fatal application exit.
#define EXCEPTION_ABORT ((DWORD)0x40000015u)

#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_EXECUTE_HANDLER 1

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    PVOID ExceptionAddress;
    DWORD NumberParameters;
    uintptr_t ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

// The register context of the faulting thread (x86-64).
struct CONTEXT {
    uint64_t Rax, Rbx, Rcx, Rdx, Rsi, Rdi, Rbp, Rsp, Rip;
    uint64_t R8, R9, R10, R11, R12, R13, R14, R15;
    uint16_t SegCs, SegSs, SegDs, SegEs, SegFs, SegGs;
    uint32_t EFlags;
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    CONTEXT* ContextRecord;
};
typedef EXCEPTION_POINTERS* LPEXCEPTION_POINTERS;

typedef LONG (*LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS* pInfo);

// Installs the filter (null removes it) and returns the one it replaces.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER pFilter);

// The exception code for a signal and its si_code (Linux signal numbers).
DWORD ExceptionCodeFromSignal(int nSignal, int nSiCode);

// For crash reports, safe inside the filter: the module that holds an address
// (its path), the number of the loaded segment that covers it (from 1) and the
// offset from that segment's start. False when no module covers it.
bool GetModuleSegmentOfAddress(const void* pAddress, char* pszModule, DWORD cchModule,
                               DWORD* pdwSegment, uintptr_t* pOffset);

// True when the bytes [p, p + cb) can be read without a fault; safe inside the filter.
bool IsReadableMemory(const void* p, size_t cb);

// The running program's full path; safe inside the filter once read at start-up.
const char* GetProgramPath();
