// The one source of the program that precompiles the headers the tests
// share; it is never run.
int main() {
    return 0;
}
