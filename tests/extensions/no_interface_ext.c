/* A shared object that offers no extension interface. */
int ozm_test_unrelated(void) {
    return 1;
}
