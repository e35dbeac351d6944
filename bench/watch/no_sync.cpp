// For where.py only, to learn what the journal's sync costs a watcher: loaded into
// dresk-hatch with LD_PRELOAD, it makes fdatasync and fsync return at once without waiting
// for the disk. That takes the journal's promise away (a started line is no longer on the
// disk when the processor starts); a measuring aid, never for real use.
extern "C" int fdatasync(int) {
    return 0;
}

extern "C" int fsync(int) {
    return 0;
}
