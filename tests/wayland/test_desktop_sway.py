"""The device behaviours every desktop shares (tests/desktop), on the sway target."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from targets import suite_for  # noqa: E402

load_tests = suite_for("sway")
