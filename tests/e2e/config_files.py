"""Configuration files for the end-to-end tests and the screenshots, made from the start values
that the configuration tests keep."""

import os

SOURCE = os.environ.get("MERIX_SOURCE_DIR",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def plain_input_a(folder):
    """A text configuration file in FOLDER: the start values with input A a plain input."""
    with open(os.path.join(SOURCE, "tests/config/data/start_values.txt"), "rb") as file:
        content = file.read()
    if b"AInputMode=0;" not in content:
        raise AssertionError("the start values no longer set AInputMode=0")
    path = os.path.join(folder, "plain-a.txt")
    with open(path, "wb") as file:
        file.write(content.replace(b"AInputMode=0;", b"AInputMode=3;"))
    return path
