// Built into the sanitizer build's player and test programs only.
//
// LeakSanitizer's exit-time scan follows the dynamic TLS blocks it saw handed out, and with
// glibc 2.36 it can follow one that is gone and crash ("Tracer caught signal 11"): Mesa's
// software renderer threads use such blocks, and whether the scan trips depends only on the
// process's memory layout (a longer program path was enough). Not tracking them leaves the
// scan of heap, stacks and static TLS as it was.
extern "C" char const* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
