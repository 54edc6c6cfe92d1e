# The tests of the Windows build, run under Wine: the areas whose tests drive
# the core through its platform layer rather than through Linux facilities
# (ptys, fork, posix_spawn), plus the Windows-only tests in tests/windows.
