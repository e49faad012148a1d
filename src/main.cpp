// TARNWICK: moves the files of one directory into another, oldest first.
int main() { return 0; }
