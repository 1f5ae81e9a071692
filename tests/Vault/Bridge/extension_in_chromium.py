#!/usr/bin/python3
"""Drives Chromium with our extension loaded unpacked: fills a login page from the vault, then saves a login
submitted on it, and finds no warning or error for the extension on the extensions page. Arguments: the extension
folder, the Chromium profile folder (where our native-messaging manifest lies) and the folder for pictures of the
popup, in light and dark. Serves the page itself on 127.0.0.1. Exit status 0 when all went as a user would see it."""

import http.server
import os
import sys
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

EXTENSION_ID = "apmmkddingccbhegakbgcpmclfokodfj"
POPUP = f"chrome-extension://{EXTENSION_ID}/popup.html"
LOGIN_PAGE = b"""<!doctype html><title>Local shop</title>
<form method="post" action="/welcome">
  <label>User name <input id="user" name="user" type="text" autocomplete="username"></label>
  <label>Password <input id="password" name="password" type="password"></label>
  <button id="sign-in" type="submit">Sign in</button>
</form>"""
# The one bound of the whole scenario, reached only when something is broken: each wait below ends as soon as what it
# waits for has happened and may take all the time left, so on a busy computer no step runs out while the browser
# is merely slow. It ends before the bound the test gives this script, so that a wait that ran out says which.
SCENARIO_SECONDS = 480
deadline = time.monotonic() + SCENARIO_SECONDS


def time_left():
    return max(1.0, deadline - time.monotonic())


class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.answer(LOGIN_PAGE)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.answer(b"<!doctype html><title>Welcome</title><p id=welcome>Signed in.</p>")

    def answer(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def browser(extension, profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/lib/chromium/chromium"
    for argument in (
        f"--user-data-dir={profile}",
        f"--load-extension={extension}",
        f"--disable-extensions-except={extension}",
        "--no-first-run",
        "--disable-gpu",
        # nothing a test needs, each a wait or a network call at start
        "--password-store=basic",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-default-browser-check",
        "--disable-features=Translate,OptimizationHints,MediaRouter",
        "--window-size=1000,700",
    ):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses root
    # Developer mode, as a user who loads an unpacked extension has it: the extensions page then collects errors too.
    options.add_experimental_option("prefs", {"extensions": {"ui": {"developer_mode": True}}})
    # chromedriver gives up on a browser that has not opened its debugging port within a minute of its own.
    options.add_experimental_option("browserStartupTimeout", int(time_left() * 1000))
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait(driver):
    """Waits until the condition holds, looking often."""
    return WebDriverWait(driver, time_left(), poll_frequency=0.1)


def run_async(driver, script, *arguments):
    """Runs a script that answers through its callback, waiting for the answer: the driver's own bound for scripts
    (30 s) ran out while Chromium reloaded the extension on a busy computer."""
    driver.set_script_timeout(time_left())
    driver.set_page_load_timeout(time_left())
    return driver.execute_async_script(script, *arguments)


def open_popup(driver):
    """Opens the popup as a tab of its own, which acts on the page seen last, and waits until it has asked."""
    driver.switch_to.new_window("tab")
    driver.get(POPUP)
    wait(driver).until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready"))


def render(driver, folder, name):
    """Pictures of the popup as the user sees it, in the light and the dark scheme."""
    os.makedirs(folder, exist_ok=True)
    for scheme in ("light", "dark"):
        driver.execute_cdp_cmd(
            "Emulation.setEmulatedMedia", {"features": [{"name": "prefers-color-scheme", "value": scheme}]}
        )
        driver.find_element(By.TAG_NAME, "body").screenshot(os.path.join(folder, f"{name}-{scheme}.png"))
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})


def reload_from_extensions_page(driver):
    """Loads the extension again as the extensions page's reload button does: only then does the page collect what
    the manifest gets wrong (an extension loaded from the command line shows nothing)."""
    driver.get("chrome://extensions")
    outcome = run_async(
        driver,
        """const done = arguments[arguments.length - 1];
        chrome.developerPrivate.reload(arguments[0], {failQuietly: false, populateErrorForUnpacked: true},
                                       error => done(error || "reloaded"));""",
        EXTENSION_ID,
    )
    assert outcome == "reloaded", outcome


def check_extensions_page(driver):
    """The extensions page shows our extension without warnings or errors: what it lists on the extension's card."""
    driver.get("chrome://extensions")
    info = run_async(
        driver,
        """const done = arguments[arguments.length - 1];
        chrome.developerPrivate.getExtensionInfo(arguments[0], info => done(info));""",
        EXTENSION_ID,
    )
    assert info and info.get("state") == "ENABLED", info
    for kind in ("installWarnings", "manifestErrors", "runtimeErrors"):
        assert not info.get(kind), f"the extensions page lists {kind}: {info.get(kind)}"


def main():
    extension, profile, renderings = sys.argv[1], sys.argv[2], sys.argv[3]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    page = f"http://127.0.0.1:{server.server_address[1]}/login"

    driver = browser(extension, profile)
    try:
        reload_from_extensions_page(driver)
        driver.get(page)
        page_tab = driver.current_window_handle

        # Fill: the popup lists the stored login for 127.0.0.1; a click fills the page.
        open_popup(driver)
        message = driver.find_element(By.ID, "message")
        row = wait(driver).until(
            lambda d: d.find_elements(By.CSS_SELECTOR, "#matches li[data-item-id]") or (message.is_displayed() and message)
        )
        if not isinstance(row, list):
            raise AssertionError(f"the popup says: {row.text}")
        assert "ada@example.com" in row[0].text, row[0].text
        render(driver, renderings, "ExtensionPopup")
        row[0].find_element(By.CSS_SELECTOR, "button[data-action=fill]").click()
        driver.switch_to.window(page_tab)
        wait(driver).until(
            lambda d: d.find_element(By.ID, "password").get_attribute("value") == "stored-secret"
        )
        assert driver.find_element(By.ID, "user").get_attribute("value") == "ada@example.com"

        # Save: a new login submitted on the page is offered, and saved on a click.
        for field, value in (("user", "grace"), ("password", "new-secret")):
            element = driver.find_element(By.ID, field)
            element.clear()
            element.send_keys(value)
        driver.find_element(By.ID, "sign-in").click()
        wait(driver).until(lambda d: d.find_elements(By.ID, "welcome"))
        driver.get(page)  # back on the site's page
        open_popup(driver)
        offer = driver.find_element(By.ID, "offer")
        wait(driver).until(lambda d: offer.is_displayed())
        assert "grace" in offer.text and "127.0.0.1" in offer.text, offer.text
        render(driver, renderings, "ExtensionSaveOffer")
        driver.find_element(By.ID, "offer-save").click()
        wait(driver).until(
            # read in one go: the popup replaces the list while it reloads
            lambda d: "grace" in d.execute_script("return document.getElementById('matches').textContent")
        )
        assert not offer.is_displayed()

        check_extensions_page(driver)
    finally:
        driver.quit()
        server.shutdown()


if __name__ == "__main__":
    main()
