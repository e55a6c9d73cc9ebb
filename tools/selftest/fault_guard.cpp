/*
 * Runs a callback so that a processor fault inside it becomes a false return with a filled
 * HookFault. CallGuarded publishes an ActiveGuard through g_active and enters the assembly
 * routine, which stores its resume point in that guard before calling the body. On a fault,
 * OnException fills the record and rewrites the thread's stack and instruction pointers to that
 * point, so the routine returns 1 instead of 0. DescribeFault later turns the record into text.
 */
#include "tools/selftest/fault_guard.h"

#include <windows.h>

#include "tools/selftest/report.h"

namespace {

// Where a guarded call resumes after a fault: the stack pointer with the
// callee-saved registers pushed, and the address of the return path.
struct ResumePoint {
  // The assembly writes these fields at offsets 0 and 4, so their order and 32-bit size must not
  // change.
  uint32_t stack;
  uint32_t instruction;
};

// Lives on CallGuarded's stack for the length of one call; `fault` points to the caller's record.
struct ActiveGuard {
  ResumePoint resume;
  DWORD thread;
  HookFault* fault;
};

// Set only around a guarded call; null tells the handler to leave an exception alone.
ActiveGuard* g_active = nullptr;

}  // namespace

// Saves ebp, ebx, esi and edi, records the resume point, calls body(context)
// on a 16-byte aligned stack and answers 0. After a fault the handler puts
// the stack pointer back to the recorded one and jumps to the resume path,
// which restores the same registers and answers 1.
extern "C" int ZqkGuardedInvoke(void (*body)(void*), void* context, ResumePoint* resume);
// After four pushes and the return address, the arguments lie at 20 (body), 24 (context) and 28
// (resume) from ebp. The resume point is stored before the body runs, since a fault may come at
// its first instruction. Taking 12 bytes and pushing the 4-byte context keeps esp a multiple of 16
// at the call. Both paths reach the pops with esp at the saved registers: the normal one restores
// it from ebp, the faulting one gets it from the handler.
asm(R"(
  .text
  .globl _ZqkGuardedInvoke
  .def _ZqkGuardedInvoke; .scl 2; .type 32; .endef
_ZqkGuardedInvoke:
  pushl %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl %esp, %ebp
  movl 28(%ebp), %eax
  movl %esp, (%eax)
  movl $Lzqk_guard_resume, 4(%eax)
  movl 20(%ebp), %ecx
  andl $-16, %esp
  subl $12, %esp
  pushl 24(%ebp)
  call *%ecx
  movl %ebp, %esp
  xorl %eax, %eax
  jmp Lzqk_guard_done
Lzqk_guard_resume:
  movl $1, %eax
Lzqk_guard_done:
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");

namespace {

// Other codes, such as those of C++ exceptions, are not faults of this sort and stay with their
// usual handlers.
bool IsProcessorFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_STACK_OVERFLOW:
      return true;
    default:
      return false;
  }
}

// The default stands for the EXCEPTION_FLT_ codes, the only ones IsProcessorFault admits that have
// no case here.
const char* FaultName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "access violation";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      return "array bounds exceeded";
    case EXCEPTION_BREAKPOINT:
      return "breakpoint";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "misaligned data";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "illegal instruction";
    case EXCEPTION_IN_PAGE_ERROR:
      return "page could not be read in";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "integer divide by zero";
    case EXCEPTION_INT_OVERFLOW:
      return "integer overflow";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "privileged instruction";
    case EXCEPTION_STACK_OVERFLOW:
      return "stack overflow";
    default:
      return "floating-point fault";
  }
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
  ActiveGuard* guard = g_active;
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  // Handlers see exceptions from every thread of the process, so one raised on another thread must
  // not be sent to this guard's stack.
  if (guard == nullptr || guard->thread != GetCurrentThreadId() ||
      !IsProcessorFault(record->ExceptionCode)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  // Disarmed first, so a further fault is passed on and not led back to the same resume point.
  g_active = nullptr;
  HookFault* fault = guard->fault;
  fault->code = record->ExceptionCode;
  fault->address = reinterpret_cast<uintptr_t>(record->ExceptionAddress);
  // Only these two codes carry the kind of access and the address touched; for others the fields
  // stay 0.
  if ((record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
       record->ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
      record->NumberParameters >= 2) {
    fault->accessKind = static_cast<uint32_t>(record->ExceptionInformation[0]);
    fault->accessedAt = record->ExceptionInformation[1];
  }
  // Execution continues from the changed context. The body's frames are dropped without unwinding,
  // so destructors of its locals do not run.
  info->ContextRecord->Esp = guard->resume.stack;
  info->ContextRecord->Eip = guard->resume.instruction;
  return EXCEPTION_CONTINUE_EXECUTION;
}

// "ZQK60OU_DD8.dll+0x1a2b", or the bare address outside every module.
std::string Locate(uintptr_t address) {
  HMODULE module = nullptr;
  char path[MAX_PATH] = {};
  // A module's handle is its load address, so the difference is an offset that stays the same
  // wherever the module is loaded: 0x10001A2B in a module at 0x10000000 gives +0x1a2b. The second
  // flag leaves the reference count alone, so there is nothing to free.
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(address), &module) &&
      GetModuleFileNameA(module, path, sizeof path) != 0) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
      if (*p == '\\' || *p == '/') name = p + 1;
    }
    return Format("%s+0x%lx", name,
                  static_cast<unsigned long>(address - reinterpret_cast<uintptr_t>(module)));
  }
  return Format("0x%08lx", static_cast<unsigned long>(address));
}

}  // namespace

bool CallGuarded(const char* hook, void (*body)(void*), void* context, HookFault* fault) {
  // Registered once, on the first call, and placed ahead of the handlers already there. If
  // registration fails, the body runs unguarded.
  static PVOID handler = AddVectoredExceptionHandler(1, OnException);
  if (handler == nullptr) {
    body(context);
    return true;
  }
  *fault = HookFault{hook, 0, 0, 0, 0};
  ActiveGuard guard{{0, 0}, GetCurrentThreadId(), fault};
  g_active = &guard;
  const bool faulted = ZqkGuardedInvoke(body, context, &guard.resume) != 0;
  g_active = nullptr;
  return !faulted;
}

std::string DescribeFault(const HookFault& fault) {
  std::string text = Format("exception 0x%08lX (%s)", static_cast<unsigned long>(fault.code),
                            FaultName(fault.code));
  if (fault.code == EXCEPTION_ACCESS_VIOLATION || fault.code == EXCEPTION_IN_PAGE_ERROR) {
    const char* access = fault.accessKind == 1   ? "writing"
                         : fault.accessKind == 8 ? "executing"
                                                 : "reading";
    text += Format(" %s address 0x%08lx", access, static_cast<unsigned long>(fault.accessedAt));
  }
  return text + " at " + Locate(fault.address);
}
