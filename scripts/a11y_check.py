#!/usr/bin/python3
"""Checks Velmarin through the desktop accessibility interface (AT-SPI), as a screen reader sees
it: the status lines are read as the text they show, and Apply can be pressed. Run by
scripts/a11y-check.sh against the board simulator on COM7; exits non-zero on a failed check."""
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

STATUS_ROLES = ("Connection status", "Arduino status", "Profile status", "Apply state")
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def find_app(timeout_s=20):
    deadline = time.time() + timeout_s
    while time.time() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app and "velmarin" in (app.get_name() or "").lower():
                return app
        time.sleep(0.5)
    return None


def walk(node, out):
    out.append(node)
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child:
            walk(child, out)
    return out


def shown(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def find(app, name, role=None):
    for node in walk(app, []):
        if node.get_name() == name and shown(node) and (role is None or node.get_role_name() == role):
            return node
    return None


def press(node):
    action = node.get_action_iface()
    names = [action.get_action_name(i).lower() for i in range(action.get_n_actions())]
    return "press" in names and action.do_action(names.index("press"))


def status_lines(app):
    return {n.get_description(): n.get_name() for n in walk(app, [])
            if n.get_description() in STATUS_ROLES and shown(n)}


def read_status_lines(app):
    """The status lines as status_lines() finds them, printed for the log."""
    lines = status_lines(app)
    print("      status lines:", lines)
    return lines


def type_into(app, entry_name, text):
    entry = find(app, entry_name, "text")
    entry.get_component_iface().grab_focus()
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)
    subprocess.run(["xdotool", "key", "Tab"], check=True)
    time.sleep(1.0)


def main():
    app = find_app()
    check(app is not None, "the program is on the accessibility bus")
    if app is None:
        return 1
    lines = read_status_lines(app)
    check(set(lines) == set(STATUS_ROLES), "all four status lines found by their description")
    check(lines.get("Connection status", "").endswith(": idle"), "connection line read as shown")

    apply_button = find(app, "Apply to Arduino")
    check(apply_button is not None and apply_button.get_role_name() == "push button",
          "Apply is a push button named as shown")
    if apply_button is None:
        return 1
    check(bool(apply_button.get_description()), "Apply's description says why it is blocked")
    check(press(apply_button), "Apply can be pressed while disabled (it explains the block)")
    time.sleep(1.0)
    alert = next((n for n in walk(app, []) if n.get_role_name() == "alert"), None)
    check(alert is not None, "the press opened the explanation")
    if alert is not None:
        ok = next((n for n in walk(alert, []) if n.get_role_name() == "push button"), None)
        press(ok)
        time.sleep(0.5)

    check(press(find(app, "Connect")), "Connect pressed")
    time.sleep(4.0)
    lines = read_status_lines(app)
    check("CONNECTED COM7" in lines.get("Connection status", ""), "connection line follows")
    check(lines.get("Apply state", "").endswith("NO_CHANGES"), "apply state read after read-back")

    type_into(app, "Kp, motor 1", "123")
    entry = find(app, "Kp, motor 1", "text")
    type_into(app, "PWM min, motor 2", "12x")
    bad = find(app, "PWM min, motor 2", "text")
    check(bad.get_description() == "pwmmin2: not an int", "an invalid entry says why")
    check(status_lines(app).get("Apply state", "").endswith("INVALID"), "apply state INVALID")
    type_into(app, "PWM min, motor 2", "0")
    check(status_lines(app).get("Apply state", "").endswith("READY_SAFE"), "apply state READY_SAFE")
    check(press(find(app, "Apply to Arduino")), "Apply pressed through the accessibility interface")
    time.sleep(1.5)
    lines = read_status_lines(app)
    check("APPLIED SAFE" in lines.get("Arduino status", ""), "Arduino line reports the apply")
    check(lines.get("Apply state", "").endswith("NO_CHANGES"), "nothing left to apply")
    check(entry is not None, "Kp entry found")
    print("failures:", len(failures))
    return 1 if failures else 0


sys.exit(main())
