"""Z4-MERIX on a machine without a display: started on the virtual display of with-display.sh,
it connects to the bundled simulator by itself (starting ferrum when none runs); once it shows
the connection, a screenshot of the window is saved and the program is closed."""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from atspi_driver import Program, find, text, wait_text, window_id  # noqa: E402

MAIN = "MERIX Config"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder of the built programs")
    parser.add_argument("--out", required=True, help="the PNG file to write")
    args, program_args = parser.parse_known_args()

    program = Program([os.path.join(args.bin, "Z4-MERIX"), *program_args], timeout=30)
    try:
        window = program.window(MAIN, timeout=30)
        wait_text(find(window, description="通讯状态:"), "连接", timeout=30)
        wait_text(find(window, description="数据传输状态:"), "--待操作--", timeout=30)
        time.sleep(1.5)  # one status poll, so that the module's scan times show
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        subprocess.run(["import", "-window", str(window_id(MAIN, program.pid)), "-strip",
                        args.out], check=True, timeout=30)
        for caption in ("PLC类型:", "连接名称:", "通讯状态:", "PLC状态:", "数据一致:"):
            print(f"{caption} {text(find(window, description=caption))}")
        print(f"Z4-MERIX ran on a virtual display (no display here); its connected window: "
              f"{os.path.abspath(args.out)}")
        program.close(MAIN)
        return program.wait_exit()
    finally:
        program.stop()


if __name__ == "__main__":
    sys.exit(main())
