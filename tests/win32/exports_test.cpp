// The module's export table and the calling convention, through the loader.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/win32/win32_support.h"

namespace {

TEST(Exports, EveryHookResolvesByNameAndByOrdinalToTheSameAddress) {
  const HMODULE module = LoadPlugin().module;
  for (int i = 0; i < kHookCount; ++i) {
    const FARPROC byName = GetProcAddress(module, kHookNames[i]);
    const FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(i + 1));
    EXPECT_NE(byName, nullptr) << kHookNames[i];
    EXPECT_EQ(byName, byOrdinal) << kHookNames[i] << " at ordinal " << i + 1;
  }
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(17)), nullptr);
  EXPECT_EQ(GetProcAddress(module, "_ZQK_DD8PreDisplay"), nullptr);
}

TEST(Exports, DirectoryHoldsTheSixteenHooksAndNothingElse) {
  const auto* base = reinterpret_cast<const uint8_t*>(LoadPlugin().module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& entry =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  const auto* directory =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  EXPECT_EQ(directory->Base, 1u);
  EXPECT_EQ(directory->NumberOfFunctions, 16u);
  ASSERT_EQ(directory->NumberOfNames, 16u);
  const auto* names = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + directory->AddressOfNameOrdinals);
  std::set<std::string> seen;
  for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
    const std::string name = reinterpret_cast<const char*>(base + names[i]);
    ASSERT_LT(ordinals[i], kHookCount) << name;
    EXPECT_EQ(name, kHookNames[ordinals[i]]);
    seen.insert(name);
  }
  EXPECT_EQ(seen.size(), 16u);
}

TEST(Exports, HooksWithAFixedAnswerShareTheirBodies) {
  const HMODULE module = LoadPlugin().module;
  const FARPROC success = GetProcAddress(module, "ZQK_DD8PreStart");
  // ZQK_DD8PreDeinitialize (2) has its own body: it ends the log's summary.
  EXPECT_NE(GetProcAddress(module, MAKEINTRESOURCEA(2)), success);
  for (int ordinal : {3, 4, 6, 8, 9, 10, 11}) {
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), success) << ordinal;
  }
  const FARPROC interlace = GetProcAddress(module, "ZQK_DD8InterlaceStart");
  EXPECT_NE(interlace, success);
  for (int ordinal : {13, 14}) {
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), interlace) << ordinal;
  }
}

constexpr int kPushedArguments = 12;

struct CallOutcome {
  int32_t result;
  uint32_t stackBefore;  // before the arguments were pushed
  uint32_t stackAfter;   // right after the call returned
};

// Pushes twelve arguments (the first lowest on the stack), calls the hook and
// records the stack pointer around it. A cdecl callee leaves its arguments
// for the caller to remove; the stack is put back here in any case.
CallOutcome CallWithTwelveArguments(FARPROC hook, const uint32_t* arguments) {
  CallOutcome outcome{};
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "pushl 44(%%ebx)\n\t"
      "pushl 40(%%ebx)\n\t"
      "pushl 36(%%ebx)\n\t"
      "pushl 32(%%ebx)\n\t"
      "pushl 28(%%ebx)\n\t"
      "pushl 24(%%ebx)\n\t"
      "pushl 20(%%ebx)\n\t"
      "pushl 16(%%ebx)\n\t"
      "pushl 12(%%ebx)\n\t"
      "pushl 8(%%ebx)\n\t"
      "pushl 4(%%ebx)\n\t"
      "pushl 0(%%ebx)\n\t"
      "call *%%eax\n\t"
      "movl %%esp, %%edi\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(outcome.result), "=&S"(outcome.stackBefore), "=&D"(outcome.stackAfter)
      : "a"(hook), "b"(arguments)
      : "ecx", "edx", "memory", "cc");
  return outcome;
}

TEST(Hooks, EveryHookAnswersAndLeavesItsArgumentsToTheCaller) {
  // Slot 4 in second place: the initialise and display hooks refuse it before
  // they look at anything else. The eighth argument is PreQueue's pointer.
  uint32_t cleared = 0xFFFFFFFFu;
  const uint32_t arguments[kPushedArguments] = {
      0x11, 4,    0x33, 0x44,
      0x55, 0x66, 0x77, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&cleared)),
      0x99, 0xAA, 0xBB, 0xCC};
  const int32_t expected[kHookCount] = {
      RESULT_BAD_CALL,  RESULT_OK,        RESULT_OK,       RESULT_OK,
      RESULT_OK,        RESULT_OK,        RESULT_BAD_CALL, RESULT_OK,
      RESULT_OK,        RESULT_OK,        RESULT_OK,       RESULT_INTERLACE,
      RESULT_INTERLACE, RESULT_INTERLACE, RESULT_BAD_CALL, RESULT_BAD_CALL};
  for (int i = 0; i < kHookCount; ++i) {
    const FARPROC hook = GetProcAddress(LoadPlugin().module, kHookNames[i]);
    ASSERT_NE(hook, nullptr) << kHookNames[i];
    const CallOutcome outcome = CallWithTwelveArguments(hook, arguments);
    EXPECT_EQ(outcome.result, expected[i]) << kHookNames[i];
    EXPECT_EQ(outcome.stackAfter, outcome.stackBefore - 4 * kPushedArguments) << kHookNames[i];
  }
  EXPECT_EQ(cleared, 0u);
}

TEST(Hooks, PreQueueWithoutAValueToClearAnswersZero) {
  EXPECT_EQ(LoadPlugin().preQueue(1, 2, 3, 4, 5, 6, 7, nullptr), RESULT_OK);
}

}  // namespace
