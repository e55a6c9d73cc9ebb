// The software registry keeps every key it creates for the whole life of the
// process, so that a handle stays valid after its key is deleted; those keys
// are still held at exit by design and are not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions() { return "leak:FindOrCreateKey\n"; }
