/*
 * Maps each result code the plug-in knows to a constant string spelling its name, and every other
 * value to one shared fallback name.
 */
#include "platform/types.h"

const char* ResultCodeToString(int32_t result) {
  switch (result) {
    case RESULT_OK:
      return "RESULT_OK";
    case RESULT_REJECTED:
      return "RESULT_REJECTED";
    case RESULT_INTERLACE:
      return "RESULT_INTERLACE";
    case RESULT_NOT_READ:
      return "RESULT_NOT_READ";
    case RESULT_BAD_CALL:
      return "RESULT_BAD_CALL";
    case RESULT_LOCK_FAILED:
      return "RESULT_LOCK_FAILED";
    default:
      return "RESULT_UNKNOWN";
  }
}
