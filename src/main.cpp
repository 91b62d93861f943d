// Entry point placeholder; the game frame replaces it.
int main() { return 0; }
