#!/usr/bin/env python3
"""The program's import table names only the system's "known DLLs", which Windows always maps
from the system directory. Any other DLL imported the ordinary way would be looked for first in
the program's folder, writable to anything the user runs in a per-user install: such DLLs are
delay-loaded instead (cmake/delay_load.cmake) and then come from the system directory only.

    check_imports.py OBJDUMP PROGRAM.exe
"""

from __future__ import annotations

import re
import subprocess
import sys

# Known DLLs on every Windows the program supports (the KnownDLLs list of Windows 7 to 11,
# plus ntdll and kernel32, which the loader always maps from the system). Neither hid.dll nor
# comctl32.dll is one; gdiplus.dll and setupapi.dll are not known on every version.
KNOWN = {"advapi32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
         "ntdll.dll", "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "shell32.dll", "shlwapi.dll",
         "user32.dll", "ws2_32.dll"}


def imported_dlls(objdump: str, program: str) -> list[str]:
    """The DLLs of the ordinary import table (the delay-import table is not read)."""
    out = subprocess.run([objdump, "-p", program], capture_output=True, text=True, check=True,
                         timeout=120).stdout
    return re.findall(r"^\tDLL Name: (\S+)$", out, re.MULTILINE)


def main() -> int:
    objdump, program = sys.argv[1], sys.argv[2]
    dlls = imported_dlls(objdump, program)
    if not dlls:
        print(f"no import table read from {program}", file=sys.stderr)
        return 1
    foreign = sorted(d for d in dlls if d.lower() not in KNOWN)
    print("imports: " + ", ".join(dlls))
    if foreign:
        print(f"imported the ordinary way, yet not known DLLs: {', '.join(foreign)}",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
