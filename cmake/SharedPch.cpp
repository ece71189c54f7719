// The translation unit that owns the libraries' shared precompiled header
// (kinetra_use_shared_pch); it has no code of its own.
