// A feature folder without a build file, below a folder that takes in only its own files:
// no target compiles it.
