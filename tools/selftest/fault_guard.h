// Calls into the plug-in that survive a fault. A vectored exception handler
// catches a processor fault (access violation, illegal instruction, divide
// by zero and the like) raised on the calling thread while a guarded call
// runs, records it and resumes the program where the guarded call returns, so
// the self-test can report the fault and stop cleanly.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

struct HookFault {
  const char* hook;      // the hook whose call faulted
  uint32_t code;         // the exception code, e.g. 0xC0000005
  uintptr_t address;     // the faulting instruction
  uint32_t accessKind;   // access violations: 0 read, 1 write, 8 execute
  uintptr_t accessedAt;  // access violations: the address touched
};

// Runs `body(context)`. Returns true when it returned; false when it faulted,
// with `fault` filled in. One guarded call at a time, on one thread.
bool CallGuarded(const char* hook, void (*body)(void*), void* context, HookFault* fault);

template <typename Body>
bool CallGuarded(const char* hook, Body&& body, HookFault* fault) {
  using Callable = std::remove_reference_t<Body>;
  return CallGuarded(
      hook, [](void* context) { (*static_cast<Callable*>(context))(); }, &body, fault);
}

// "exception 0xC0000005 (access violation) writing address 0x00000000 at
// ZQK60OU_DD8.dll+0x1a2b".
std::string DescribeFault(const HookFault& fault);
