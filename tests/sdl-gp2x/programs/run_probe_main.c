/* run_probe_main.c - run_probe.c's program with its SDL code in a library
 * (run_probe.c built with main named run_probe_main): the program itself
 * needs no libSDL, the library does. */
int run_probe_main(int argc, char **argv);

int main(int argc, char **argv)
{
    return run_probe_main(argc, argv);
}
