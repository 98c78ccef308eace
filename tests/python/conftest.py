import pytest
import VarnexWidgets


@pytest.fixture
def source_dialog():
    """A source dialog offering the database types the tests use."""
    dialog = VarnexWidgets.SourceCreationDialog()
    dialog.setDatabases(["Oracle", "SQLITE", "Postgres"])
    dialog.setCartridges(["Brisvane"])
    return dialog
