// Default sanitizer options of the test programs: no leak report at exit, since the
// libraries keep their tables and buffers until the process ends.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
