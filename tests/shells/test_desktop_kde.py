"""The device behaviours every desktop shares (tests/desktop), on the KDE Plasma target."""

import kde_target  # noqa: F401 (registers the target)
from targets import suite_for

load_tests = suite_for("kde")
