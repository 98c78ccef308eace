"""What a Python user expects of the module: help() that reads normally, and a clear error
instead of an aborted interpreter when there is no QApplication."""

import inspect
import os
import pydoc
import subprocess
import sys

import pytest
import VarnexWidgets

CLASSES = [getattr(VarnexWidgets, name) for name in vars(VarnexWidgets)
           if inspect.isclass(getattr(VarnexWidgets, name))]


def text_blocks(doc):
    """The blank-line separated blocks of a pybind11 docstring."""
    return [block.strip() for block in doc.strip().split("\n\n") if block.strip()]


@pytest.mark.parametrize("cls", CLASSES, ids=[cls.__name__ for cls in CLASSES])
def test_classes_and_members_have_one_line_docstrings_and_named_parameters(cls):
    assert cls.__doc__ and "\n" not in cls.__doc__.strip()
    for name, member in vars(cls).items():
        if name.startswith("__") and name != "__init__":
            continue
        doc = member.__doc__ or ""
        assert doc.strip(), "%s.%s has no docstring" % (cls.__name__, name)
        assert "arg0" not in doc, "%s.%s has unnamed parameters: %s" % (cls.__name__, name, doc)
        if isinstance(member, property):
            assert "\n" not in doc.strip()
            continue
        blocks = text_blocks(doc)
        if blocks[0].endswith("Overloaded function."):
            blocks = blocks[1:]  # then a numbered signature and its text per overload
        signatures, texts = blocks[::2], blocks[1::2]
        assert len(signatures) == len(texts), (name, doc)
        assert all(name + "(" in line for line in signatures), (name, doc)
        assert all("\n" not in text for text in texts), (name, doc)
    page = pydoc.render_doc(cls, renderer=pydoc.plaintext)
    assert "arg0" not in page and cls.__doc__.strip() in page


def module_path():
    return os.path.dirname(os.path.abspath(VarnexWidgets.__file__))


NO_APPLICATION_SCRIPT = r"""
import sys
sys.path.insert(0, sys.argv[1])
import VarnexWidgets
names = [name for name in vars(VarnexWidgets) if not name.startswith("__")]
for name in names:
    for arguments in ((), (True,)) if name == "IDQueryDialog" else ((),):
        try:
            getattr(VarnexWidgets, name)(*arguments)
        except RuntimeError as error:
            print("%s: %s" % (name, error))
        else:
            print("%s: created" % name)
print("still running")
"""


def test_dialogs_without_qapplication_raise_runtime_error_and_the_interpreter_lives_on():
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    result = subprocess.run(["/usr/bin/python3", "-c", NO_APPLICATION_SCRIPT, module_path()],
                            capture_output=True, text=True, timeout=60, env=environment)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[-1] == "still running"
    names = [name for name in vars(VarnexWidgets) if not name.startswith("__")]
    expected = []
    for name in names:
        message = ("%s: VarnexWidgets.%s needs a QApplication: dialogs can only be created inside "
                   "a Qt application with widgets, such as the host program" % (name, name))
        expected += [message] * (2 if name == "IDQueryDialog" else 1)
    assert lines[:-1] == expected


def test_dialogs_are_created_inside_the_host():
    # The host's QApplication exists: the same constructors work.
    assert all(cls() is not None for cls in CLASSES)
