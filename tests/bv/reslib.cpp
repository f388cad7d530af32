// A static library that carries a linked resource and nothing the test
// program references.
int bv_tests_reslib_marker()
{
    return 1;
}
