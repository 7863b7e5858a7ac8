// Keeps the fakes library non-empty while the rooms grow their fakes.
namespace qz::fakes { int anchor = 0; }
