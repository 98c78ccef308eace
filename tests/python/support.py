"""Helpers for driving the module's dialogs inside the host without a person at the screen."""

import varnexhost

PREVIEW_SIGNATURE = "previewDataSource(const QString&, const QString&, const QString&)"


def answer_modals(*answers, timeout_ms=5000):
    """Answers modal windows as they open, in order.

    Each answer is True (the OK button), False (Cancel) or a callable that gets the window's
    description and returns True or False. Returns the list of windows answered. A modal window
    still open after the timeout is cancelled so that no test hangs (and is recorded as "timeout").
    """
    pending = list(answers)
    seen = []
    waited = [0]

    def poll():
        if not pending:
            return
        window = varnexhost.window()
        if window is None:
            waited[0] += 10
            if waited[0] <= timeout_ms:
                varnexhost.single_shot(10, poll)
            return
        answer = pending.pop(0)
        seen.append(window)
        if callable(answer):
            answer = answer(window)
        varnexhost.finish(bool(answer))
        waited[0] = 0
        varnexhost.single_shot(10, poll)

    varnexhost.single_shot(0, poll)
    return seen


def source_xml(name="Compounds", database="SQLITE", connection="SQLITE@/data/compounds.db",
               id_column="ID"):
    """A data-source XML text of one SQLite table."""
    from xml.sax.saxutils import quoteattr

    return ('<?xml version="1.0"?><source sourceversion="1" name=%s connection=%s '
            'template="select * from compounds" chemistry="" cartridge="Brisvane" database=%s '
            'encrypt="UnencryptedDataSource" idcolumn=%s/>'
            % (quoteattr(name), quoteattr(connection), quoteattr(database), quoteattr(id_column)))


def delete_released_windows():
    """Collects unreachable Python objects, then runs a short modal event loop, in which windows
    released with deferred deletion go."""
    import gc

    import VarnexWidgets

    gc.collect()

    dialog = VarnexWidgets.ProjectQueryDialog()
    answer_modals(True)
    dialog.run()
