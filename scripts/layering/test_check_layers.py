#!/usr/bin/env python3
"""The layering check's own test: the tree passes, and each kind of wrong
include (or link line) is caught and named."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(os.path.dirname(HERE), 'check-layers')

# (pretend option, what the report must say)
WRONG = [
    (['--pretend', 'driver/ioctl.cpp:host/machine/machine.h'],
     'driver/ioctl.cpp:0: includes "host/machine/machine.h": a deliverable sees only'),
    (['--pretend', 'notebook/device.cpp:../host/kernel/kernel.h'],
     'notebook/device.cpp:0: includes "../host/kernel/kernel.h": a deliverable sees only'),
    (['--pretend', 'codec/framepak/tables.cpp:../../driver/profile.h'],
     'codec/framepak/tables.cpp:0: includes "../../driver/profile.h": a deliverable sees only'),
    (['--pretend', 'host/kernel/kernel.cpp:host/win/window.h'],
     'host/kernel/kernel.cpp:0: includes "host/win/window.h": kernel may not use win'),
    (['--pretend', 'host/kernel/dos_api.cpp:host/devkit/drivers.h'],
     'kernel may not use devkit'),
    (['--pretend', 'host/hw/board.cpp:host/machine/machine.h'],
     'hw may not use machine'),
    (['--pretend', 'host/mm/lookupfile.cpp:codec/ultimotion/colour.h'],
     'the host never includes a deliverable\'s code'),
    (['--pretend', 'host/include/platform/dos.h:host/kernel/kernel.h'],
     'the platform API includes only the API'),
    (['--pretend', 'host/win/window.cpp:host/win/no_such_header.h'],
     'which is not in the tree'),
    (['--pretend-uses', 'kernel:devkit'],
     'host/kernel/CMakeLists.txt:0: USES devkit: kernel may not use devkit'),
]


def run(extra):
    p = subprocess.run([sys.executable, CHECK] + extra, capture_output=True, text=True)
    return p.returncode, p.stdout


def main():
    failures = 0
    rc, out = run([])
    if rc != 0:
        print('the tree breaks the layer table:\n' + out)
        failures += 1
    for extra, expect in WRONG:
        rc, out = run(extra)
        if rc != 1 or expect not in out:
            print(f'{" ".join(extra)}: expected a failure saying "{expect}", got status {rc}:\n{out}')
            failures += 1
        elif len(out.strip().splitlines()) != 1:
            print(f'{" ".join(extra)}: expected one breach, got:\n{out}')
            failures += 1
    print(f'{len(WRONG) + 1 - failures} of {len(WRONG) + 1} checks as expected')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
