"""Runs the unittest suite of the working folder, as `python3 -m unittest discover -v` does,
and writes how many tests ran and how many failed to the file named first: the scripts count
from it and judge the suite by the exit code, never by the output's text."""

import sys
import unittest

if __name__ == "__main__":
    result = unittest.main(module=None, argv=["suite", "discover", "-v"], exit=False).result
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    with open(sys.argv[1], "w") as counts:
        counts.write(f"{result.testsRun} {failed}\n")
    sys.exit(0 if result.wasSuccessful() else 1)
