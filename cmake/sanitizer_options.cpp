// Options the sanitizer run-time reads before main in every program of a sanitizer build.
//
// The run-time's __tls_get_addr interceptor (GCC up to 13) takes a dynamic TLS block whose start
// happens to lie 16 bytes into a page for an old glibc's block with a header, reads a length from
// before it, and the leak check at exit then scans a range that does not exist: "Tracer caught
// signal 11" after every test has passed, once in a few hundred runs. Without the interceptor the
// leak check scans static TLS only, which is where our own thread-local data lives.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
