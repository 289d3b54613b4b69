// A program that does nothing: it exists for the version block the build gives it.
int main() { return 0; }
