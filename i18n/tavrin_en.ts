<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="de_DE">
<context>
    <name>Localizable</name>
    <message><source>Text</source><translation>Text</translation></message>
    <message><source>Formatierter Text</source><translation>Rich Text</translation></message>
    <message><source>Link</source><translation>Link</translation></message>
    <message><source>Bild</source><translation>Image</translation></message>
    <message><source>Datei</source><translation>File</translation></message>
    <message><source>Farbe</source><translation>Color</translation></message>
    <message><source>Heute</source><translation>Today</translation></message>
    <message><source>Gestern</source><translation>Yesterday</translation></message>
    <message><source>Letzte 7 Tage</source><translation>Last 7 Days</translation></message>
    <message><source>Letzte 30 Tage</source><translation>Last 30 Days</translation></message>
    <message><source>Neue Sammlung</source><translation>New Collection</translation></message>
    <message><source>Formell</source><translation>Formal</translation></message>
    <message><source>Locker</source><translation>Casual</translation></message>
    <message><source>Vorlagen …</source><translation>Templates …</translation></message>
    <message><source>Eingebaut</source><translation>Built-in</translation></message>
    <message><source>Eigene Platzhalter</source><translation>Custom Placeholders</translation></message>
    <message><source>Anrede in Templates</source><translation>Salutation in Templates</translation></message>
    <message><source>Aktuelles Datum, z. B. 07.07.2026</source><translation>Current date, e.g. Jul 7, 2026</translation></message>
    <message><source>Aktuelle Uhrzeit, z. B. 21:15</source><translation>Current time, e.g. 9:15 PM</translation></message>
    <message><source>Inhalt der Zwischenablage vor dem Einfügen</source><translation>Clipboard content before pasting</translation></message>
    <message><source>Platzhalter werden beim Einfügen von Text-Snippets ersetzt, z. B. „Stand {datum}: {zwischenablage}“.</source><translation>Placeholders are replaced when text snippets are pasted, e.g. “As of {datum}: {zwischenablage}”.</translation></message>
    <message><source>Ersetzungstext</source><translation>Replacement text</translation></message>
    <message><source>Noch keine eigenen Platzhalter – lege z. B. {sig} für deine Signatur an.</source><translation>No custom placeholders yet – create e.g. {sig} for your signature.</translation></message>
    <message><source>kürzel</source><translation>shortcut</translation></message>
    <message><source>Hinzufügen</source><translation>Add</translation></message>
    <message><source>Nur Buchstaben, Zahlen, - und _ (max. 30 Zeichen); „datum“, „zeit“ und „zwischenablage“ sind reserviert.</source><translation>Only letters, numbers, - and _ (max. 30 characters); “datum”, “zeit” and “zwischenablage” are reserved.</translation></message>
    <message><source>Board-Snippets mit {{anrede}} bauen die Grußzeile automatisch: Empfänger, Geschlecht und Sprache werden aus der letzten Kopie erkannt (Grußzeile, Signatur, E-Mail-Adresse – ohne KI). Weitere Felder: {{anrede-locker}}, {{vorname}}, {{nachname}} und Verzweigungen wie {{g:geehrter|geehrte}}. Steht die Sprache der Vorlage fest, legt sie das Suffix fest: {{anrede-it}}, {{anrede-fr}}, {{anrede-locker-en}} – erkannt werden dann nur noch Name und Geschlecht. „Vorlagen …“ bietet gängige Formen je Sprache.</source><translation>Board snippets with {{anrede}} build the greeting line automatically: recipient, gender and language are recognised from the last copy (greeting line, signature, e-mail address – without AI). More fields: {{anrede-locker}}, {{vorname}}, {{nachname}} and branches such as {{g:geehrter|geehrte}}. If the template's language is fixed, the suffix sets it: {{anrede-it}}, {{anrede-fr}}, {{anrede-locker-en}} – then only name and gender are recognised. “Templates …” offers common forms for each language.</translation></message>
    <message><source>Herr</source><translation>Mr.</translation></message>
    <message><source>Frau</source><translation>Ms.</translation></message>
    <message><source>Neutral</source><translation>Neutral</translation></message>
    <message><source>Form mit {vorname}/{nachname}</source><translation>Form with {vorname}/{nachname}</translation></message>
    <message><source>Bei eindeutiger Erkennung ohne Nachfrage einfügen</source><translation>Insert without asking when recognition is certain</translation></message>
    <message><source>Nur wenn Geschlecht und Name sicher erkannt wurden und das Template keine weiteren Felder hat – sonst erscheint immer das Formular.</source><translation>Only when gender and name were recognised with certainty and the template has no other fields – otherwise the form always appears.</translation></message>
    <message><source>Anrede-Formen auf Standard zurücksetzen</source><translation>Reset Salutation Forms to Default</translation></message>
    <message><source>Steuert, welche Aktionen die Command Palette (%1) anbietet. Deaktivierte Aktionen verschwinden nur aus %1 – die automatische Erkennung (z. B. Vorschau-Chips) und Voice-Befehle bleiben aktiv. Die meistgenutzten Aktionen erscheinen in %1 oben unter „Häufig verwendet“.</source><translation>Controls which actions the command palette (%1) offers. Disabled actions only disappear from %1 – automatic recognition (e.g. preview chips) and voice commands stay active. The most used actions appear at the top of %1 under “Frequently Used”.</translation></message>
    <message><source>Alle aktivieren</source><translation>Enable All</translation></message>
    <message><source>%lld × genutzt</source><translation>%lld × used</translation></message>
    <message><source>GROSSBUCHSTABEN</source><translation>UPPERCASE</translation></message>
    <message><source>kleinbuchstaben</source><translation>lowercase</translation></message>
    <message><source>Title Case</source><translation>Title Case</translation></message>
    <message><source>Satzanfang groß</source><translation>Sentence case</translation></message>
    <message><source>Ohne Zeilenumbrüche</source><translation>Single Line</translation></message>
    <message><source>Ohne Leerraum am Rand</source><translation>Trimmed</translation></message>
    <message><source>%1 Items nacheinander einfügen (jedes %2)</source><translation>Paste %1 Items One After Another (each %2)</translation></message>
    <message><source>Rückwärts nacheinander einfügen (letztes zuerst)</source><translation>Paste One After Another in Reverse (last first)</translation></message>
    <message><source>%1 Items zusammen einfügen …</source><translation>Paste %1 Items Together …</translation></message>
    <message><source>Antwort verfassen …</source><translation>Compose Reply …</translation></message>
    <message><source>Übersetzen: %1</source><translation>Translate: %1</translation></message>
    <message><source>Übersetzen …</source><translation>Translate …</translation></message>
    <message><source>Übersetzung (%1)</source><translation>Translation (%1)</translation></message>
    <message><source>Ergebnis einfügen: %1</source><translation>Paste Result: %1</translation></message>
    <message><source>Link ohne Tracking einfügen</source><translation>Paste Link Without Tracking</translation></message>
    <message><source>Als Datum einfügen: %1</source><translation>Paste as Date: %1</translation></message>
    <message><source>Als Unix-Timestamp einfügen: %1</source><translation>Paste as Unix Timestamp: %1</translation></message>
    <message><source>E-Mail-Adressen extrahieren (%1)</source><translation>Extract Email Addresses (%1)</translation></message>
    <message><source>Links extrahieren (%1)</source><translation>Extract Links (%1)</translation></message>
    <message><source>JSON minifizieren</source><translation>Minify JSON</translation></message>
    <message><source>Doppelte Zeilen entfernen</source><translation>Remove Duplicate Lines</translation></message>
    <message><source>Als Bullet-Liste</source><translation>As Bullet List</translation></message>
    <message><source>Zeilen → kommagetrennt</source><translation>Lines → Comma-Separated</translation></message>
    <message><source>Als %1 einfügen</source><translation>Paste as %1</translation></message>
    <message><source>Text bereinigen</source><translation>Tidy Text</translation></message>
    <message><source>Einfügen als …</source><translation>Paste as …</translation></message>
    <message><source>Einfügen als: %1</source><translation>Paste as: %1</translation></message>
    <message><source>Kodieren …</source><translation>Encode …</translation></message>
    <message><source>URL-kodiert einfügen</source><translation>Paste URL-Encoded</translation></message>
    <message><source>Als Base64 einfügen</source><translation>Paste as Base64</translation></message>
    <message><source>In Board speichern …</source><translation>Save to Board …</translation></message>
    <message><source>Modus …</source><translation>Mode …</translation></message>
    <message><source>Modus: %1</source><translation>Mode: %1</translation></message>
    <message><source>Neues Snippet in diesem Board</source><translation>New Snippet in This Board</translation></message>
    <message><source>Bibliothek öffnen (Boards verwalten)</source><translation>Open Library (Manage Boards)</translation></message>
    <message><source>Abgelaufene Items jetzt löschen</source><translation>Delete Expired Items Now</translation></message>
    <message><source>Nichts abgelaufen</source><translation>Nothing expired</translation></message>
    <message numerus="yes"><source>%1 abgelaufene Items gelöscht</source><translation><numerusform>%1 expired item deleted</numerusform><numerusform>%1 expired items deleted</numerusform></translation></message>
    <message><source>Kontext: %1</source><translation>Context: %1</translation></message>
    <message><source>Aktion suchen …</source><translation>Search actions …</translation></message>
    <message><source>Häufig verwendet</source><translation>Frequently Used</translation></message>
    <message><source>Keine passende Aktion</source><translation>No matching action</translation></message>
    <message><source>Zurück</source><translation>Back</translation></message>
    <message><source>KI-Aktionen</source><translation>AI Actions</translation></message>
    <message><source>Übersetzen</source><translation>Translate</translation></message>
    <message><source>Rechnen &amp; Daten</source><translation>Calculation &amp; Data</translation></message>
    <message><source>Links &amp; Kodierung</source><translation>Links &amp; Encoding</translation></message>
    <message><source>JSON &amp; Listen</source><translation>JSON &amp; Lists</translation></message>
    <message><source>Farben</source><translation>Colors</translation></message>
    <message><source>Rechner (Ergebnis einfügen)</source><translation>Calculator (Paste Result)</translation></message>
    <message><source>Unix-Timestamp → Datum</source><translation>Unix Timestamp → Date</translation></message>
    <message><source>Datum → Unix-Timestamp</source><translation>Date → Unix Timestamp</translation></message>
    <message><source>Link ohne Tracking</source><translation>Link Without Tracking</translation></message>
    <message><source>URL dekodieren</source><translation>URL Decode</translation></message>
    <message><source>URL kodieren</source><translation>URL Encode</translation></message>
    <message><source>Base64 kodieren</source><translation>Base64 Encode</translation></message>
    <message><source>E-Mail-Adressen extrahieren</source><translation>Extract Email Addresses</translation></message>
    <message><source>Links extrahieren</source><translation>Extract Links</translation></message>
    <message><source>Farbe als RGB</source><translation>Color as RGB</translation></message>
    <message><source>Farbe als HEX</source><translation>Color as HEX</translation></message>
    <message><source>Farbe als HSL</source><translation>Color as HSL</translation></message>
    <message><source>Der verschlüsselte Inhalt ist zu kurz und kann nicht geöffnet werden.</source><translation>The encrypted content is too short and cannot be opened.</translation></message>
    <message><source>Der verschlüsselte Inhalt konnte nicht geöffnet werden: falscher Schlüssel oder beschädigte Daten.</source><translation>The encrypted content could not be opened: wrong key or damaged data.</translation></message>
    <message><source>Der Inhalt konnte nicht verschlüsselt werden.</source><translation>The content could not be encrypted.</translation></message>
    <message><source>Der gespeicherte Inhaltsschlüssel hat eine ungültige Länge (%1 statt 32 Bytes). Er wird weder verwendet noch ersetzt.</source><translation>The stored content key has an invalid length (%1 instead of 32 bytes). It is neither used nor replaced.</translation></message>
    <message><source>Der Schlüssel der gespeicherten Inhalte fehlt im Schlüsselbund. Die vorhandenen Einträge lassen sich ohne ihn nicht öffnen, darum wird kein neuer Schlüssel angelegt.</source><translation>The key of the stored content is missing from the keyring. The existing entries cannot be opened without it, so no new key is created.</translation></message>
    <message><source>Kein Schlüsselbund erreichbar: Es läuft kein Secret-Service-Dienst (etwa GNOME Keyring oder KWallet). Starte einen und dann Tavrin erneut.</source><translation>No keyring within reach: no Secret Service (such as GNOME Keyring or KWallet) is running. Start one, then start Tavrin again.</translation></message>
    <message><source>Der Schlüsselbund ist gesperrt. Entsperre ihn (etwa in „Passwörter und Schlüssel“) und starte Tavrin erneut.</source><translation>The keyring is locked. Unlock it (for example in “Passwords and Keys”) and start Tavrin again.</translation></message>
    <message><source>Im Schlüsselbund-Dienst gibt es keinen Standard-Schlüsselbund, in dem Tavrin den Schlüssel deines Verlaufs ablegen kann. Lege einen an (etwa in „Passwörter und Schlüssel“) und starte Tavrin erneut.</source><translation>The keyring service has no default keyring in which Tavrin can keep the key of your history. Create one (for example in “Passwords and Keys”) and start Tavrin again.</translation></message>
    <message><source>Der Schlüssel deines Verlaufs im Schlüsselbund (Eintrag „%1“) ist unlesbar. Tavrin verwendet und ersetzt ihn nicht, denn ohne ihn lässt sich der gespeicherte Verlauf nicht öffnen. Stelle den Eintrag aus einer Sicherung des Schlüsselbunds wieder her, oder lösche ihn samt der Datei tavrin.sqlite, um mit leerem Verlauf neu zu beginnen.</source><translation>The key of your history in the keyring (entry “%1”) cannot be read. Tavrin neither uses nor replaces it, because the stored history cannot be opened without it. Restore the entry from a backup of the keyring, or delete it together with the file tavrin.sqlite to start over with an empty history.</translation></message>
    <message><source>Inzwischen liegt schon ein Schlüssel für deinen Verlauf im Schlüsselbund. Starte Tavrin erneut, damit er ihn liest.</source><translation>Meanwhile a key for your history has appeared in the keyring. Start Tavrin again so that it reads it.</translation></message>
    <message><source>Der Schlüsselbund hat das Lesen des Schlüssels deines Verlaufs abgelehnt (%1). Prüfe den Schlüsselbund-Dienst und starte Tavrin erneut.</source><translation>The keyring refused to give out the key of your history (%1). Check the keyring service and start Tavrin again.</translation></message>
    <message><source>Der Schlüsselbund hat das Ablegen des Schlüssels deines Verlaufs abgelehnt (%1). Prüfe den Schlüsselbund-Dienst und starte Tavrin erneut.</source><translation>The keyring refused to keep the key of your history (%1). Check the keyring service and start Tavrin again.</translation></message>
    <message><source>Der Zufallsgenerator des Systems hat versagt (Fehler %1), darum konnte kein Schlüssel angelegt werden. Starte Tavrin erneut.</source><translation>The system’s random number generator failed (error %1), so no key could be created. Start Tavrin again.</translation></message>
    <message><source>Die Einstellungen waren beschädigt und wurden zurückgesetzt. Aus dem Verlauf wurde nichts gelöscht: Das Aufräumen nach Alter und Anzahl ruht, bis du die Aufbewahrung in den Einstellungen wieder speicherst.</source><translation>The settings were damaged and have been reset. Nothing was deleted from the history: clean-up by age and count is paused until you save the retention settings again.</translation></message>
    <message><source>Datenbankfehler: %1</source><translation>Database error: %1</translation></message>
    <message><source>Es wurde kein absoluter Datenordner gefunden. Setze XDG_DATA_HOME oder HOME auf einen absoluten Pfad.</source><translation>No absolute data folder was found. Set XDG_DATA_HOME or HOME to an absolute path.</translation></message>
    <message><source>Ungültige Bundle-Kennung: %1</source><translation>Invalid bundle identifier: %1</translation></message>
    <message><source>Der Ordner konnte nicht angelegt werden: %1</source><translation>The folder could not be created: %1</translation></message>
    <message><source>Das Board existiert nicht mehr.</source><translation>The board no longer exists.</translation></message>
    <message><source>Die Gruppe existiert nicht mehr.</source><translation>The group no longer exists.</translation></message>
    <message><source>Rückgängig nicht möglich: Das Board des Eintrags existiert nicht mehr.</source><translation>Cannot undo: the entry's board no longer exists.</translation></message>
    <message><source>Rückgängig nicht möglich: Der Eintrag existiert nicht mehr.</source><translation>Cannot undo: the entry no longer exists.</translation></message>
    <message><source>Als Nächstes:</source><translation>Up next:</translation></message>
    <message><source>Strg+V fügt ein · %1 von %2</source><translation>Ctrl+V pastes · %1 of %2</translation></message>
    <message><source>Nicht eingefügt – die Auswahl liegt in der Zwischenablage: Strg+V drücken.</source><translation>Not pasted – the selection is on the clipboard: press Ctrl+V.</translation></message>
    <message><source>Ein Item zurück</source><translation>Back one item</translation></message>
    <message><source>Item überspringen</source><translation>Skip item</translation></message>
    <message><source>Stapel abbrechen (Rest verwerfen)</source><translation>Cancel stack (discard the rest)</translation></message>
    <message><source>Das ist keine gültige Tavrin-Sicherung.</source><translation>This is not a valid Tavrin backup.</translation></message>
    <message><source>Passphrase falsch oder Datei beschädigt.</source><translation>Wrong passphrase or damaged file.</translation></message>
    <message><source>Die Datei „%1“ konnte nicht gespeichert werden: %2</source><translation>The file “%1” could not be saved: %2</translation></message>
    <message><source>Die Datei „%1“ konnte nicht gelesen werden: %2</source><translation>The file “%1” could not be read: %2</translation></message>
    <message><source>Passphrase für den Board-Export festlegen</source><translation>Set a passphrase for the board export</translation></message>
    <message><source>Passphrase der Board-Datei eingeben</source><translation>Enter the passphrase of the board file</translation></message>
    <message><source>Mindestens 8 Zeichen. Der Empfänger braucht dieselbe Passphrase – ohne sie ist die Datei wertlos.</source><translation>At least 8 characters. The recipient needs the same passphrase – without it the file is worthless.</translation></message>
    <message><source>Export fehlgeschlagen</source><translation>Export failed</translation></message>
    <message><source>Import fehlgeschlagen</source><translation>Import failed</translation></message>
    <message><source>Zu wenig Arbeitsspeicher.</source><translation>Not enough memory.</translation></message>
    <message><source>Boards</source><translation>Boards</translation></message>
    <message><source>Quellen</source><translation>Sources</translation></message>
    <message><source>Benannte Clips</source><translation>Named Clips</translation></message>
    <message><source>Tavrin-Schlüsselbunddaten konnten nicht gelöscht werden (Status %lld).</source><translation>Tavrin’s keyring data could not be deleted (status %lld).</translation></message>
    <message><source>Der Ordner „%1“ konnte nicht gelesen werden: %2</source><translation>The folder “%1” could not be read: %2</translation></message>
    <message><source>„%1“ konnte nicht gelöscht werden: %2</source><translation>“%1” could not be deleted: %2</translation></message>
    <message><source>Der Ordner „%1“ ist kein eigener Ordner von Tavrin und wird nicht geleert.</source><translation>The folder “%1” is not one of Tavrin’s own folders and is not emptied.</translation></message>
    <message><source>Ein Modell wird gerade geladen. Warte, bis der Download abgeschlossen ist, und versuche es erneut.</source><translation>A model is being downloaded. Wait until the download has finished and try again.</translation></message>
    <message><source>Der Start beim Anmelden konnte nicht eingerichtet werden: %1</source><translation>Starting at login could not be set up: %1</translation></message>
    <message><source>Der Start beim Anmelden konnte nicht ausgeschaltet werden: %1</source><translation>Starting at login could not be turned off: %1</translation></message>
    <message><source>Kein absoluter Konfigurationsordner (XDG_CONFIG_HOME oder HOME)</source><translation>No absolute configuration folder (XDG_CONFIG_HOME or HOME)</translation></message>
    <message><source>Der Pfad des Programms ist unbekannt</source><translation>The program’s path is unknown</translation></message>
    <message><source>Das Tastenkürzel %1 ist bereits vergeben.</source><translation>The shortcut %1 is already in use.</translation></message>
    <message><source>Die Taste des Tastenkürzels %1 gibt es auf dieser Tastatur nicht.</source><translation>The key of the shortcut %1 does not exist on this keyboard.</translation></message>
    <message><source>Globale Tastenkürzel sind ohne X11-Sitzung nicht verfügbar.</source><translation>Global shortcuts are not available without an X11 session.</translation></message>
    <message><source>Für die Verbindung zu Tavrin gibt es keinen sicheren Ordner.</source><translation>There is no safe folder for the connection to Tavrin.</translation></message>
    <message><source>Tavrin kann keine Verbindung für Aufrufe öffnen.</source><translation>Tavrin cannot open a connection for commands.</translation></message>
    <message><source>Tavrin läuft nicht.</source><translation>Tavrin is not running.</translation></message>
    <message><source>Tavrin antwortet nicht.</source><translation>Tavrin does not respond.</translation></message>
    <message><source>Die Anfrage ist zu groß.</source><translation>The request is too large.</translation></message>
    <message><source>Tavrin hat ungültig geantwortet.</source><translation>Tavrin gave an invalid answer.</translation></message>
    <message><source>Ungültige Anfrage.</source><translation>Invalid request.</translation></message>
    <message><source>Tavrin ist noch nicht bereit.</source><translation>Tavrin is not ready yet.</translation></message>
    <message><source>Der Text konnte nicht gespeichert werden.</source><translation>The text could not be saved.</translation></message>
    <message><source>Tavrin ist gerade ausgelastet. Bitte gleich noch einmal versuchen.</source><translation>Tavrin is busy right now. Please try again in a moment.</translation></message>
    <message><source>Die Sperrdatei von Tavrin lässt sich nicht öffnen.</source><translation>Tavrin’s lock file cannot be opened.</translation></message>
    <message><source>Die Sperrdatei von Tavrin lässt sich nicht sperren.</source><translation>Tavrin’s lock file cannot be locked.</translation></message>
    <message><source>Befehle wie „tavrin latest“ erreichen Tavrin so nicht.</source><translation>Commands such as “tavrin latest” cannot reach Tavrin this way.</translation></message>
    <message><source>Tavrin läuft bereits.</source><translation>Tavrin is already running.</translation></message>
    <message><source>Unbekanntes Argument: %1</source><translation>Unknown argument: %1</translation></message>
    <message><source>Aufruf:</source><translation>Usage:</translation></message>
    <message><source>Tavrin starten; läuft es schon, sein Panel zeigen</source><translation>start Tavrin; when it runs already, show its panel</translation></message>
    <message><source>Verlauf öffnen, seinen Ort ausgeben, enden</source><translation>open the history, print where it is, end</translation></message>
    <message><source>den neuesten Text ausgeben</source><translation>print the newest text clip</translation></message>
    <message><source>tavrin search SUCHBEGRIFF [--limit N] [-0|--null]</source><translation>tavrin search QUERY [--limit N] [-0|--null]</translation></message>
    <message><source>bis zu N Treffer ausgeben (Standard 5, höchstens 50),</source><translation>print up to N matching clips (default 5, at most 50),</translation></message>
    <message><source>getrennt durch eine Zeile „--“; mit -0 endet jeder mit NUL</source><translation>separated by a line “--”; with -0 each ends with a NUL</translation></message>
    <message><source>TEXT (oder die Standardeingabe) auf dem Board speichern</source><translation>save TEXT (or standard input) on the board</translation></message>
    <message><source>diese Hilfe ausgeben</source><translation>print this help</translation></message>
    <message><source>die Version ausgeben</source><translation>print the version</translation></message>
    <message><source>API-Fehler %1: %2</source><translation>API error %1: %2</translation></message>
    <message><source>Fehler des Dienstes: %1</source><translation>Service error: %1</translation></message>
    <message><source>Der API-Key wurde abgelehnt – prüfe ihn in den Einstellungen → KI.</source><translation>The API key was rejected – check it in Settings → AI.</translation></message>
    <message><source>Das Guthaben beim Dienst reicht nicht aus.</source><translation>Not enough credit with the service.</translation></message>
    <message><source>Kein Zugriff – der API-Key ist dafür nicht freigeschaltet.</source><translation>Access denied – the API key is not enabled for this.</translation></message>
    <message><source>Modell oder Adresse nicht gefunden.</source><translation>Model or address not found.</translation></message>
    <message><source>Der Dienst hat nicht rechtzeitig geantwortet.</source><translation>The service did not answer in time.</translation></message>
    <message><source>Die Anfrage ist für den Dienst zu groß.</source><translation>The request is too large for the service.</translation></message>
    <message><source>Zu viele Anfragen oder Kontingent aufgebraucht – versuche es später noch einmal.</source><translation>Too many requests or quota used up – try again later.</translation></message>
    <message><source>Der Dienst ist gerade nicht erreichbar – versuche es später noch einmal.</source><translation>The service is not reachable right now – try again later.</translation></message>
    <message><source>Der Dienst hat die Antwort mit einem Fehler beendet.</source><translation>The service ended the answer with an error.</translation></message>
    <message><source>Der Dienst hat die Anfrage abgelehnt.</source><translation>The service rejected the request.</translation></message>
    <message><source>Fehler beim Dienst – versuche es später noch einmal.</source><translation>Error at the service – try again later.</translation></message>
    <message><source>Unerwartete Antwort des Dienstes.</source><translation>Unexpected answer from the service.</translation></message>
    <message><source>Kein Modell geladen – lade in den Einstellungen → KI ein Modell herunter.</source><translation>No model loaded – download a model in Settings → AI.</translation></message>
    <message><source>Kein API-Key hinterlegt (Einstellungen → KI).</source><translation>No API key stored (Settings → AI).</translation></message>
    <message><source>Für diese Anweisung KI aktivieren (Einstellungen → KI).</source><translation>Turn on AI for this instruction (Settings → AI).</translation></message>
    <message><source>Kein Text als Kontext vorhanden.</source><translation>No text available as context.</translation></message>
    <message><source>Aktion auf diesen Inhalt nicht anwendbar.</source><translation>Action not applicable to this content.</translation></message>
    <message><source>Abgebrochen.</source><translation>Cancelled.</translation></message>
    <message><source>Das lokale Modell konnte nicht geladen werden: Die Datei ist beschädigt oder kein unterstütztes Modell.</source><translation>The local model could not be loaded: the file is damaged or not a supported model.</translation></message>
    <message><source>Das lokale Modell kennt das Chat-Format nicht und kann nicht verwendet werden.</source><translation>The local model does not know the chat format and cannot be used.</translation></message>
    <message><source>Der Text ist zu lang für das lokale Modell.</source><translation>The text is too long for the local model.</translation></message>
    <message><source>Das lokale Modell konnte keine Antwort erzeugen.</source><translation>The local model could not produce an answer.</translation></message>
    <message><source>Eigener Endpunkt</source><translation>Custom Endpoint</translation></message>
    <message><source>Der API-Key konnte nicht im Schlüsselbund des Systems gespeichert werden. Bitte die Zugriffsfreigabe prüfen.</source><translation>The API key could not be saved in the system keyring. Please check the access permission.</translation></message>
    <message><source>Der API-Key darf nur Buchstaben, Ziffern und Satzzeichen ohne Umlaute enthalten – keine Zeilenumbrüche oder Steuerzeichen. Bitte den Key erneut kopieren.</source><translation>The API key may only contain letters, digits and punctuation without accents – no line breaks or control characters. Please copy the key again.</translation></message>
    <message><source>Ungültige Basis-URL. Entfernte Endpunkte brauchen HTTPS; HTTP ist nur lokal erlaubt.</source><translation>Invalid base URL. Remote endpoints need HTTPS; HTTP is allowed only locally.</translation></message>
    <message><source>Noch kein API-Key verbunden.</source><translation>No API key connected yet.</translation></message>
    <message><source>Der Schlüsselbund des Systems ist gesperrt. Entsperre ihn, damit Tavrin den API-Key lesen kann.</source><translation>The system keyring is locked. Unlock it so that Tavrin can read the API key.</translation></message>
    <message><source>Der Dienst hat 60 Sekunden lang nicht geantwortet.</source><translation>The service did not respond for 60 seconds.</translation></message>
    <message><source>Keine Verbindung zum Dienst: %1</source><translation>No connection to the service: %1</translation></message>
    <message><source>Weiterleitung an eine andere Adresse abgelehnt.</source><translation>Redirect to another address refused.</translation></message>
    <message><source>Die Antwort des Dienstes brach ab, bevor sie vollständig war.</source><translation>The service's answer broke off before it was complete.</translation></message>
    <message><source>Die Antwort des Dienstes ist zu groß und wurde abgebrochen.</source><translation>The service's answer is too large and was stopped.</translation></message>
    <message><source>Die Modellliste des Dienstes ist kein gültiges JSON (%1).</source><translation>The service's model list is not valid JSON (%1).</translation></message>
    <message><source>Freundlich</source><translation>Friendly</translation></message>
    <message><source>Kurz</source><translation>Brief</translation></message>
    <message><source>Professionell</source><translation>Professional</translation></message>
    <message><source>Entschuldigend</source><translation>Apologetic</translation></message>
    <message><source>Schweizer Hochdeutsch</source><translation>Swiss Standard German</translation></message>
    <message><source>Business English</source><translation>Business English</translation></message>
    <message><source>Antworte warm und freundlich.</source><translation>Reply warmly and kindly.</translation></message>
    <message><source>Fasse dich sehr kurz – maximal wenige Sätze.</source><translation>Be very brief – a few sentences at most.</translation></message>
    <message><source>Formuliere sachlich und professionell.</source><translation>Write in a factual and professional way.</translation></message>
    <message><source>Zeige Verständnis und entschuldige dich angemessen.</source><translation>Show understanding and apologise appropriately.</translation></message>
    <message><source>Schreibe in Schweizer Hochdeutsch: kein ß, stattdessen ss.</source><translation>Write in Swiss Standard German: no ß, use ss instead.</translation></message>
    <message><source>Reply in polished business English.</source><translation>Reply in polished business English.</translation></message>
    <message><source>Text verbessern</source><translation>Improve Text</translation></message>
    <message><source>Kürzen</source><translation>Shorten</translation></message>
    <message><source>Zusammenfassen</source><translation>Summarize</translation></message>
    <message><source>Betreffzeile erstellen</source><translation>Create Subject Line</translation></message>
    <message><source>To-dos extrahieren</source><translation>Extract To-dos</translation></message>
    <message><source>Verbessere den folgenden Text sprachlich (Grammatik, Stil, Klarheit), ohne den Inhalt zu verändern.</source><translation>Improve the language of the following text (grammar, style, clarity) without changing its content.</translation></message>
    <message><source>Kürze den folgenden Text deutlich, erhalte alle Kernaussagen.</source><translation>Shorten the following text considerably, keeping all key points.</translation></message>
    <message><source>Fasse den folgenden Text in wenigen Stichpunkten zusammen.</source><translation>Summarize the following text in a few bullet points.</translation></message>
    <message><source>Erstelle eine prägnante E-Mail-Betreffzeile für den folgenden Text.</source><translation>Write a concise email subject line for the following text.</translation></message>
    <message><source>Extrahiere alle Aufgaben/To-dos aus dem folgenden Text als Liste.</source><translation>Extract all tasks/to-dos from the following text as a list.</translation></message>
    <message><source>Deutsch</source><translation>German</translation></message>
    <message><source>Englisch</source><translation>English</translation></message>
    <message><source>Französisch</source><translation>French</translation></message>
    <message><source>Italienisch</source><translation>Italian</translation></message>
    <message><source>Spanisch</source><translation>Spanish</translation></message>
    <message><source>Übersetze den folgenden Text nach %1. Gib nur die Übersetzung aus.</source><translation>Translate the following text into %1. Output only the translation.</translation></message>
    <message><source>Du hilfst beim Verfassen und Umformen von Text. Antworte NUR mit dem Ergebnistext – ohne Einleitung, ohne Erklärung, ohne Anführungszeichen drumherum, ohne Markdown-Codeblöcke.</source><translation>You help with writing and reshaping text. Reply ONLY with the resulting text – no introduction, no explanation, no quotation marks around it, no Markdown code blocks.</translation></message>
    <message><source>Erfinde keine Fakten und keine Platzhalter wie [Name], außer eine Information fehlt wirklich. Antworte in der Sprache des Eingabetexts, sofern nicht anders verlangt.</source><translation>Do not invent facts or placeholders such as [Name] unless a piece of information is really missing. Reply in the language of the input text unless asked otherwise.</translation></message>
    <message><source>Verwende folgende Textbausteine sinngemäß:</source><translation>Use the following text snippets in spirit:</translation></message>
    <message><source>[gekürzt]</source><translation>[shortened]</translation></message>
    <message><source>Aus</source><translation>Off</translation></message>
    <message><source>Lokales Modell</source><translation>Local Model</translation></message>
    <message><source>Systemmodell (auf diesem Computer)</source><translation>System Model (on this computer)</translation></message>
    <message><source>Cloud (eigener API-Key)</source><translation>Cloud (own API key)</translation></message>
    <message><source>KI ist ausgeschaltet.</source><translation>AI is turned off.</translation></message>
    <message><source>Cloud-Schutz: Diese Anfrage wurde nicht geprüft und deshalb blockiert.</source><translation>Cloud protection: this request was not reviewed and was therefore blocked.</translation></message>
    <message><source>Cloud-Schutz</source><translation>Cloud Protection</translation></message>
    <message><source>Maskierte Stellen: %1</source><translation>Masked items: %1</translation></message>
    <message><source>Cloud</source><translation>Cloud</translation></message>
    <message><source>Nur diese maskierte Fassung verlässt deinen Computer</source><translation>Only this masked version leaves your computer</translation></message>
    <message><source>Fehlt etwas? Im Text markieren und maskieren:</source><translation>Something missing? Select it in the text and mask it:</translation></message>
    <message><source>Auswahl maskieren</source><translation>Mask Selection</translation></message>
    <message><source>Markierte Textstelle zusätzlich maskieren (%1)</source><translation>Also mask the selected text (%1)</translation></message>
    <message><source>Nicht maskieren (Klartext senden)</source><translation>Don’t mask (send in clear)</translation></message>
    <message><source>Noch mögliche sensible Stellen: %1 – bitte prüfen</source><translation>Possibly sensitive items left: %1 – please check</translation></message>
    <message><source>Diese Stelle maskieren</source><translation>Mask this item</translation></message>
    <message><source>Nichts maskiert – die Auswahl ist schon maskiert.</source><translation>Nothing masked – the selection is already masked.</translation></message>
    <message><source>KI-Anweisung anzeigen (wird mitgesendet)</source><translation>Show AI instruction (sent along)</translation></message>
    <message><source>Deine Anweisung – maskierte Stellen: %1</source><translation>Your instruction – masked items: %1</translation></message>
    <message><source>Die Zuordnung bleibt auf diesem Computer – die Cloud sieht nur Platzhalter.</source><translation>The mapping stays on this computer – the cloud sees only placeholders.</translation></message>
    <message><source>Geprüft senden</source><translation>Send Reviewed</translation></message>
    <message><source>Auf diesem Computer gibt es kein Sprachmodell des Systems. Wähle ein lokales Modell oder die Cloud.</source><translation>This computer has no system language model. Choose a local model or the cloud.</translation></message>
    <message><source>Ungültige Anzahl: %1</source><translation>Invalid number: %1</translation></message>
    <message><source>Zuletzt verwendet</source><translation>Recently Used</translation></message>
    <message><source>Alle</source><translation>All</translation></message>
    <message><source>Manuell</source><translation>Manual</translation></message>
    <message><source>Neueste zuerst</source><translation>Newest First</translation></message>
    <message><source>Titel</source><translation>Title</translation></message>
    <message><source>Selten genutzt</source><translation>Rarely Used</translation></message>
    <message><source>Nie eingefügt</source><translation>Never pasted</translation></message>
    <message><source>Zuletzt: %@</source><translation>Last used: %@</translation></message>
    <message><source>„%@“ ist geschützt</source><translation>“%@” is protected</translation></message>
    <message><source>Board in der Seitenleiste wählen</source><translation>Choose a board in the sidebar</translation></message>
    <message><source>Noch leer – „+“ unten oder Items aus dem Panel (Strg+B) hierher</source><translation>Still empty – “+” below, or items from the panel (Ctrl+B)</translation></message>
    <message><source>%lld Items ausgewählt</source><translation>%lld items selected</translation></message>
    <message><source>Sichern fehlgeschlagen: %@</source><translation>Saving failed: %@</translation></message>
    <message><source>Wird behalten – Auto-Löschung entfernt</source><translation>Kept – auto-delete removed</translation></message>
    <message><source>„%@“ bleibt gesperrt</source><translation>“%@” stays locked</translation></message>
    <message><source>Zum Entsperren fehlt polkit: das Paket „polkitd“ installieren.</source><translation>Unlocking needs polkit: install the package “polkitd”.</translation></message>
    <message><source>Zum Entsperren fehlt Tavrins polkit-Aktion: im Tavrin-Quellordner „sudo make install-policy“ ausführen.</source><translation>Unlocking needs Tavrin’s polkit action: run “sudo make install-policy” in Tavrin’s source folder.</translation></message>
    <message><source>polkit antwortet nicht: das Paket „polkitd“ installieren und den Dienst „polkit“ starten.</source><translation>polkit does not answer: install the package “polkitd” and start the “polkit” service.</translation></message>
    <message><source>Kein polkit-Agent fragt nach dem Passwort: den polkit-Agenten der Arbeitsumgebung starten (etwa lxpolkit oder polkit-gnome).</source><translation>No polkit agent asks for the password: start your desktop’s polkit agent (such as lxpolkit or polkit-gnome).</translation></message>
    <message><source>Nichts verschoben – „%@“ lässt sich gerade nicht öffnen</source><translation>Nothing moved – “%@” cannot be opened right now</translation></message>
    <message><source>„%@“ ist geschützt, lässt sich aber gerade nicht öffnen</source><translation>“%@” is protected but cannot be opened right now</translation></message>
    <message><source>Schutz bleibt aktiv – nicht bestätigt</source><translation>Protection stays on – not confirmed</translation></message>
    <message><source>Benannt: „%@“</source><translation>Named: “%@”</translation></message>
    <message><source>Neue Zeile</source><translation>New Line</translation></message>
    <message><source>Komma</source><translation>Comma</translation></message>
    <message><source>Leerzeichen</source><translation>Space</translation></message>
    <message><source>Bullet-Liste</source><translation>Bulleted List</translation></message>
    <message><source>Nummerierte Liste</source><translation>Numbered List</translation></message>
    <message><source>Semikolon</source><translation>Semicolon</translation></message>
    <message><source>Tab (Tabellen-Spalten)</source><translation>Tab (Table Columns)</translation></message>
    <message><source>Gelöscht – Strg+Z stellt wieder her</source><translation>Deleted – Ctrl+Z restores</translation></message>
    <message><source>%lld gelöscht – Strg+Z stellt wieder her</source><translation>%lld deleted – Ctrl+Z restores</translation></message>
    <message><source>Rückgängig gemacht</source><translation>Undone</translation></message>
    <message><source>Clip wiederhergestellt</source><translation>Clip restored</translation></message>
    <message><source>%lld Clips wiederhergestellt</source><translation>%lld clips restored</translation></message>
    <message><source>Sammlung gesichert: „%@“</source><translation>Collection saved: “%@”</translation></message>
    <message><source>nur Verlauf</source><translation>history only</translation></message>
    <message><source>in: %@</source><translation>in: %@</translation></message>
    <message><source>alle Kontexte</source><translation>all contexts</translation></message>
    <message><source>Kontext: %@</source><translation>Context: %@</translation></message>
    <message><source>Kontext aus</source><translation>Context off</translation></message>
    <message><source>überall</source><translation>everywhere</translation></message>
    <message><source>Kontext aus – alle Boards</source><translation>Context off – all boards</translation></message>
    <message><source>Arbeitskontext: Chips zeigen nur Boards dieser Gruppe (plus gruppenlose)</source><translation>Work context: chips show only the boards of this group (plus ungrouped ones)</translation></message>
    <message><source>Verlauf</source><translation>History</translation></message>
    <message><source>Neues Board</source><translation>New Board</translation></message>
    <message><source>Neue Gruppe</source><translation>New Group</translation></message>
    <message><source>Gespeicherte Suche anwenden</source><translation>Apply saved search</translation></message>
    <message><source>Umbenennen …</source><translation>Rename …</translation></message>
    <message><source>Bearbeiten und einfügen</source><translation>Edit and Paste</translation></message>
    <message><source>Das Original bleibt unverändert.</source><translation>The original stays unchanged.</translation></message>
    <message><source>Abbrechen</source><translation>Cancel</translation></message>
    <message><source>Sichern</source><translation>Save</translation></message>
    <message><source>Anlegen</source><translation>Create</translation></message>
    <message><source>Name</source><translation>Name</translation></message>
    <message><source>Verschieben nach …</source><translation>Move to …</translation></message>
    <message><source>Speichern in …</source><translation>Save to …</translation></message>
    <message><source>Neues Board „%@“ anlegen</source><translation>Create board “%@”</translation></message>
    <message><source>Board bearbeiten</source><translation>Edit Board</translation></message>
    <message><source>Mit Anmeldung schützen</source><translation>Protect with login</translation></message>
    <message><source>Inhalte sind erst nach Entsperren sichtbar und tauchen gesperrt nicht in der Suche auf.</source><translation>Contents are visible only after unlocking and do not show up in search while locked.</translation></message>
    <message><source>Neues Snippet</source><translation>New Snippet</translation></message>
    <message><source>Snippet bearbeiten</source><translation>Edit Snippet</translation></message>
    <message><source>Titel ändern</source><translation>Change Title</translation></message>
    <message><source>Titel (optional)</source><translation>Title (optional)</translation></message>
    <message><source>Titel für diesen Clip</source><translation>Title for this clip</translation></message>
    <message><source>z. B. „Meeting-Link Team“ oder „IBAN privat“</source><translation>e.g. “Team meeting link” or “Private IBAN”</translation></message>
    <message><source>Benannte Clips sind über die Suche und per Voice/KI abrufbar („nutze Meeting-Link Team“).</source><translation>Named clips can be found by search and called up by voice/AI (“use Team meeting link”).</translation></message>
    <message><source>Titel entfernen</source><translation>Remove Title</translation></message>
    <message><source>Sammlung umbenennen</source><translation>Rename Collection</translation></message>
    <message><source>%lld Items zusammen einfügen</source><translation>Paste %lld items together</translation></message>
    <message><source>Getrennt durch:</source><translation>Separated by:</translation></message>
    <message><source>Eins</source><translation>One</translation></message>
    <message><source>Zwei</source><translation>Two</translation></message>
    <message><source>⇥ filtert:</source><translation>⇥ filters:</translation></message>
    <message><source>Board „%@“ gelöscht – Strg+Z stellt wieder her</source><translation>Board “%@” deleted – Ctrl+Z restores</translation></message>
    <message><source>In „%@“ suchen …</source><translation>Search in “%@” …</translation></message>
    <message><source>Im Verlauf suchen …</source><translation>Search history …</translation></message>
    <message><source>Überall suchen … ( / für Befehle)</source><translation>Search everywhere … ( / for commands)</translation></message>
    <message><source>+%lld außerhalb</source><translation>+%lld outside</translation></message>
    <message><source>Treffer in Boards außerhalb des Kontexts „%@“ anzeigen</source><translation>Show hits in boards outside the context “%@”</translation></message>
    <message><source>Vergisst nach %@</source><translation>Forgets after %@</translation></message>
    <message><source>Vergesslich</source><translation>Forgetful</translation></message>
    <message><source>30 Sekunden</source><translation>30 seconds</translation></message>
    <message><source>1 Minute</source><translation>1 minute</translation></message>
    <message><source>5 Minuten</source><translation>5 minutes</translation></message>
    <message><source>30 Minuten</source><translation>30 minutes</translation></message>
    <message><source>1 Stunde</source><translation>1 hour</translation></message>
    <message><source>8 Stunden</source><translation>8 hours</translation></message>
    <message><source>1 Tag</source><translation>1 day</translation></message>
    <message><source>Auswahl: </source><translation>Selection: </translation></message>
    <message><source> Clips</source><translation> clips</translation></message>
    <message><source>⚠️ Einrichtung abschließen …</source><translation>⚠️ Finish Setup …</translation></message>
    <message><source>⚠️ Unter Wayland nur eingeschränkt …</source><translation>⚠️ Limited under Wayland …</translation></message>
    <message numerus="yes"><source>Stapel: %1 Item(s) übrig – Strg+V fügt das nächste ein</source><translation><numerusform>Stack: %1 item left – Ctrl+V pastes the next one</numerusform><numerusform>Stack: %1 items left – Ctrl+V pastes the next one</numerusform></translation></message>
    <message><source>Stapel abbrechen</source><translation>Cancel Stack</translation></message>
    <message><source>Verlauf öffnen</source><translation>Open History</translation></message>
    <message><source>Voice Paste: %1 halten und sprechen</source><translation>Voice Paste: hold %1 and speak</translation></message>
    <message><source>Voice Paste einrichten …</source><translation>Set Up Voice Paste …</translation></message>
    <message><source>Zuletzt kopiert</source><translation>Recently Copied</translation></message>
    <message><source>Modus</source><translation>Mode</translation></message>
    <message><source>Ein</source><translation>On</translation></message>
    <message><source>Kontext</source><translation>Context</translation></message>
    <message><source>Alle Boards</source><translation>All Boards</translation></message>
    <message><source>Vergessen nach</source><translation>Forget After</translation></message>
    <message><source>Bibliothek öffnen …</source><translation>Open Library …</translation></message>
    <message><source>Einstellungen …</source><translation>Settings …</translation></message>
    <message><source>Einrichtung …</source><translation>Setup …</translation></message>
    <message><source>Nach Updates suchen …</source><translation>Check for Updates …</translation></message>
    <message><source>Tavrin beenden</source><translation>Quit Tavrin</translation></message>
    <message><source>Kein Infobereich gefunden – das Menü von Tavrin ist hier.</source><translation>No system tray found – Tavrin’s menu is here.</translation></message>
    <message><source>Menü</source><translation>Menu</translation></message>
    <message><source>Tavrin %1 ist verfügbar.</source><translation>Tavrin %1 is available.</translation></message>
    <message><source>Tavrin ist auf dem neuesten Stand.</source><translation>Tavrin is up to date.</translation></message>
    <message><source>Die Adresse für die Update-Prüfung ist ungültig. Erlaubt sind nur HTTPS-Adressen.</source><translation>The address for the update check is invalid. Only HTTPS addresses are allowed.</translation></message>
    <message><source>Die Update-Prüfung ist fehlgeschlagen: Der Update-Server ist nicht erreichbar. Prüfe die Internetverbindung.</source><translation>The update check failed: the update server cannot be reached. Check the internet connection.</translation></message>
    <message><source>Die Update-Prüfung ist fehlgeschlagen: Der Update-Server hat nicht rechtzeitig geantwortet.</source><translation>The update check failed: the update server did not answer in time.</translation></message>
    <message><source>Die Update-Prüfung ist fehlgeschlagen: Es kam keine sichere Verbindung zum Update-Server zustande.</source><translation>The update check failed: no secure connection to the update server could be made.</translation></message>
    <message><source>Die Update-Prüfung ist fehlgeschlagen: Der Update-Server antwortete mit dem Status %1.</source><translation>The update check failed: the update server answered with status %1.</translation></message>
    <message><source>Die Update-Prüfung ist fehlgeschlagen: Bei der Verbindung zum Update-Server trat ein Fehler auf.</source><translation>The update check failed: an error occurred in the connection to the update server.</translation></message>
    <message><source>Die Antwort des Update-Servers ist zu groß und wurde verworfen.</source><translation>The update server’s answer is too large and was discarded.</translation></message>
    <message><source>Die Antwort des Update-Servers ist ungültig.</source><translation>The update server’s answer is invalid.</translation></message>
    <message><source>Verlauf kann nicht gespeichert werden …</source><translation>History cannot be saved …</translation></message>
    <message><source>Der Verlauf kann nicht gespeichert werden. %1 Tavrin versucht es weiter und behält neue Kopien so lange.</source><translation>The history cannot be saved. %1 Tavrin keeps trying and holds on to new copies meanwhile.</translation></message>
    <message><source>Tavrin – Verlauf kann nicht gespeichert werden</source><translation>Tavrin – History cannot be saved</translation></message>
    <message><source>Ein anderes Programm sperrt die Datenbank.</source><translation>Another program is locking the database.</translation></message>
    <message><source>Die Datenbank ist schreibgeschützt.</source><translation>The database is read-only.</translation></message>
    <message><source>Der Datenträger ist voll.</source><translation>The disk is full.</translation></message>
    <message><source>Auf die Datenbankdatei kann nicht zugegriffen werden.</source><translation>The database file cannot be accessed.</translation></message>
    <message><source>Die Datenbankdatei ist beschädigt.</source><translation>The database file is damaged.</translation></message>
    <message><source>gerade eben</source><translation>just now</translation></message>
    <message><source>Tavrin einrichten</source><translation>Set Up Tavrin</translation></message>
    <message><source>Ausstehend</source><translation>Pending</translation></message>
    <message><source>Willkommen bei Tavrin</source><translation>Welcome to Tavrin</translation></message>
    <message><source>Kopiert ist nie verloren – lokal, verschlüsselt, ohne Cloud.</source><translation>Nothing copied is ever lost – local, encrypted, no cloud.</translation></message>
    <message><source>Kopieren – läuft von selbst</source><translation>Copying – happens by itself</translation></message>
    <message><source>Tavrin merkt sich automatisch alles, was du kopierst – verschlüsselt und nur auf diesem Computer. Kopiere zum Testen irgendwo einen Text (Strg+C).</source><translation>Tavrin automatically remembers everything you copy – encrypted and only on this computer. To try it, copy some text anywhere (Ctrl+C).</translation></message>
    <message><source>Elemente im Verlauf: %1</source><translation>Items in history: %1</translation></message>
    <message><source>Direktes Einfügen erlauben</source><translation>Allow Direct Pasting</translation></message>
    <message><source>Damit ↩ den Inhalt direkt in deine App einfügt, braucht Tavrin eine X11-Sitzung mit XTest. Unter Wayland ohne XWayland landet die Auswahl nur in der Zwischenablage (dann selbst Strg+V drücken).</source><translation>For ↩ to paste straight into your app, Tavrin needs an X11 session with XTest. Under Wayland without XWayland the selection only lands on the clipboard (then press Ctrl+V yourself).</translation></message>
    <message><source>Erneut prüfen</source><translation>Check Again</translation></message>
    <message><source>Melde dich dafür in einer X11-Sitzung an – der Status hier aktualisiert sich automatisch.</source><translation>Log in to an X11 session for this – the status here updates by itself.</translation></message>
    <message><source>Direktes Einfügen ist bereit</source><translation>Direct pasting is ready</translation></message>
    <message><source>Direktes Einfügen – nur in X11-Fenstern</source><translation>Direct Pasting – X11 Windows Only</translation></message>
    <message><source>Eingeschränkt</source><translation>Limited</translation></message>
    <message><source>Wayland-Sitzung: Tavrin läuft über XWayland und erreicht nur Programme mit X11-Fenstern.</source><translation>Wayland session: Tavrin runs through XWayland and reaches only programs with X11 windows.</translation></message>
    <message><source>Geht in X11-Fenstern: Kopieren, direktes Einfügen mit ↩ und das Tastenkürzel.</source><translation>Works in X11 windows: copying, direct pasting with ↩ and the shortcut.</translation></message>
    <message><source>Geht nicht in Wayland-Fenstern: Das Tastenkürzel wirkt nicht, und ↩ legt die Auswahl nur in die Zwischenablage (dann Strg+V drücken). Kopien aus Wayland-Fenstern können Tavrin verspätet erreichen, und nur die neueste.</source><translation>Does not work in Wayland windows: the shortcut does nothing, and ↩ only puts the selection on the clipboard (then press Ctrl+V). Copies made in Wayland windows may reach Tavrin late, and only the newest.</translation></message>
    <message><source>Woher eine Kopie stammt, ist hier unbekannt: Ausgeschlossene Apps wirken nicht, Passwort-Manager nur, wenn sie ihre Kopien als vertraulich markieren.</source><translation>Where a copy came from is unknown here: excluded apps have no effect, and password managers only when they mark their copies as confidential.</translation></message>
    <message><source>Statt des Tastenkürzels: Ein Kürzel deines Desktops für den Befehl „tavrin“ öffnet das Panel des laufenden Tavrin.</source><translation>Instead of the shortcut: a desktop shortcut for the command “tavrin” opens the panel of the running Tavrin.</translation></message>
    <message><source>Alles davon geht in einer X11-Sitzung.</source><translation>All of it works in an X11 session.</translation></message>
    <message><source>Falls das Einfügen noch nicht klappt, hilft ein Neustart von Tavrin.</source><translation>If pasting still does not work, restarting Tavrin helps.</translation></message>
    <message><source>Tavrin neu starten</source><translation>Restart Tavrin</translation></message>
    <message><source>Ausprobieren</source><translation>Try It Out</translation></message>
    <message><source>Verlauf öffnen – über jeder App</source><translation>Open history – over any app</translation></message>
    <message><source>fügt in die zuletzt aktive App ein</source><translation>pastes into the last active app</translation></message>
    <message><source>Verlauf öffnen – dein Desktop-Kürzel für „tavrin“</source><translation>Open history – your desktop's shortcut for “tavrin”</translation></message>
    <message><source>legt die Auswahl in die Zwischenablage</source><translation>puts the selection on the clipboard</translation></message>
    <message><source>Alles Weitere (Boards, Aktionen, Voice) zeigt dir Strg+K im Panel.</source><translation>Ctrl+K in the panel shows you everything else (boards, actions, voice).</translation></message>
    <message><source>Fertig</source><translation>Done</translation></message>
    <message><source>Einstellungen</source><translation>Settings</translation></message>
    <message><source>Global (funktionieren überall)</source><translation>Global (work everywhere)</translation></message>
    <message><source>Verlauf öffnen:</source><translation>Open history:</translation></message>
    <message><source>Letzten Clip als reinen Text einfügen:</source><translation>Paste last clip as plain text:</translation></message>
    <message><source>Aktionen-Palette öffnen:</source><translation>Open actions palette:</translation></message>
    <message><source>Voice Paste – Anweisung (halten):</source><translation>Voice Paste – instruction (hold):</translation></message>
    <message><source>Diktat-Shortcut (halten):</source><translation>Dictation shortcut (hold):</translation></message>
    <message><source>Kein Shortcut</source><translation>No shortcut</translation></message>
    <message><source>Tastenkürzel drücken …</source><translation>Press a shortcut …</translation></message>
    <message><source>Klicken und das Tastenkürzel drücken. Esc bricht ab, die Rücktaste entfernt es.</source><translation>Click and press the shortcut. Esc cancels, Backspace removes it.</translation></message>
    <message><source>Diktat – wörtlich einfügen:</source><translation>Dictation – insert verbatim:</translation></message>
    <message><source>Behalten</source><translation>Keep</translation></message>
    <message><source>Einfügen</source><translation>Paste</translation></message>
    <message><source>Als reiner Text einfügen</source><translation>Paste as Plain Text</translation></message>
    <message><source>Behalten (Auto-Löschung entfernen)</source><translation>Keep (Remove Auto-Delete)</translation></message>
    <message><source>Zusammen einfügen …</source><translation>Paste Together …</translation></message>
    <message><source>Nacheinander einfügen (jedes Strg+V)</source><translation>Paste One After Another (Each Ctrl+V)</translation></message>
    <message><source>Rückwärts nacheinander einfügen</source><translation>Paste One After Another, Reversed</translation></message>
    <message><source>Einfügen als</source><translation>Paste As</translation></message>
    <message><source>Bearbeiten und einfügen …</source><translation>Edit and Paste …</translation></message>
    <message><source>Aktionen … (Strg+K)</source><translation>Actions … (Ctrl+K)</translation></message>
    <message><source>Aus Stapel entfernen</source><translation>Remove from Stack</translation></message>
    <message><source>Zum Stapel hinzufügen</source><translation>Add to Stack</translation></message>
    <message><source>In Board speichern</source><translation>Save to Board</translation></message>
    <message><source>%lld Items in Board speichern</source><translation>Save %lld Items to Board</translation></message>
    <message><source>Pin entfernen</source><translation>Unpin</translation></message>
    <message><source>Titel ändern … (Strg+R)</source><translation>Change Title … (Ctrl+R)</translation></message>
    <message><source>Titel geben … (Strg+R)</source><translation>Give a Title … (Ctrl+R)</translation></message>
    <message><source>Bearbeiten …</source><translation>Edit …</translation></message>
    <message><source>Titel ändern …</source><translation>Change Title …</translation></message>
    <message><source>Verschieben in</source><translation>Move To</translation></message>
    <message><source>Löschen</source><translation>Delete</translation></message>
    <message><source>Neues Board …</source><translation>New Board …</translation></message>
    <message><source>In „%@“ gespeichert</source><translation>Saved in “%@”</translation></message>
    <message><source>%lld Items → „%@“</source><translation>%lld items → “%@”</translation></message>
    <message><source>%@ – aus dem Verlauf entfernt</source><translation>%@ – removed from history</translation></message>
    <message><source>Verschoben nach „%@“ – Strg+Z macht rückgängig</source><translation>Moved to “%@” – Ctrl+Z undoes</translation></message>
    <message><source>Eingefügt – Panel bleibt offen</source><translation>Pasted – panel stays open</translation></message>
    <message><source>Keine Treffer</source><translation>No Results</translation></message>
    <message><source>Anderen Begriff probieren – oder ⌫ drücken, um Filter zu entfernen.</source><translation>Try another term – or press ⌫ to remove filters.</translation></message>
    <message><source>Noch nichts kopiert</source><translation>Nothing copied yet</translation></message>
    <message><source>Kopiere irgendwo etwas mit Strg+C – es erscheint sofort hier.</source><translation>Copy something anywhere with Ctrl+C – it shows up here at once.</translation></message>
    <message><source>Dieses Board ist noch leer</source><translation>This board is still empty</translation></message>
    <message><source>Strg+B im Verlauf speichert die Auswahl hierher, Strg+N legt ein neues Snippet an – oder zieh eine Karte auf den Chip.</source><translation>Ctrl+B in the history saves the selection here, Ctrl+N creates a new snippet – or drag a card onto the chip.</translation></message>
    <message><source>Direkt-Einfügen inaktiv – ↩ legt den Inhalt in die Zwischenablage</source><translation>Direct paste inactive – ↩ puts the content on the clipboard</translation></message>
    <message><source>Einrichten …</source><translation>Set Up …</translation></message>
    <message><source>Schließen</source><translation>Close</translation></message>
    <message><source>Schnell einfügen</source><translation>Quick Paste</translation></message>
    <message><source>Board</source><translation>Board</translation></message>
    <message><source>Rückgängig</source><translation>Undo</translation></message>
    <message><source>Neu</source><translation>New</translation></message>
    <message><source>Bearbeiten</source><translation>Edit</translation></message>
    <message><source>%lld ausgewählt</source><translation>%lld selected</translation></message>
    <message><source>Zusammen</source><translation>Together</translation></message>
    <message><source>Nacheinander</source><translation>One by One</translation></message>
    <message><source>Aktionen</source><translation>Actions</translation></message>
    <message><source>In Board</source><translation>To Board</translation></message>
    <message><source>%lld im Stapel</source><translation>%lld in stack</translation></message>
    <message><source>Stapel starten</source><translation>Start Stack</translation></message>
    <message><source>Aus-/Abwählen</source><translation>Select/Deselect</translation></message>
    <message><source>Ansehen</source><translation>Look</translation></message>
    <message><source>Einfügen + offen</source><translation>Paste + Keep Open</translation></message>
    <message><source>Klick</source><translation>Click</translation></message>
    <message><source>Auswahl</source><translation>Selection</translation></message>
    <message><source>Sortieren</source><translation>Sort</translation></message>
    <message><source>Suche als Sammlung sichern</source><translation>Save search as collection</translation></message>
    <message><source>Vergesslich-Modus: neue Kopien werden automatisch gelöscht</source><translation>Forgetful mode: new copies are deleted automatically</translation></message>
    <message><source>Ziehen: Liste/Vorschau-Aufteilung anpassen</source><translation>Drag: adjust the list/preview split</translation></message>
    <message><source>Pinnen</source><translation>Pin</translation></message>
    <message><source>Titel geben (Strg+R)</source><translation>Give a title (Ctrl+R)</translation></message>
    <message><source>In Board speichern (Strg+B)</source><translation>Save to board (Ctrl+B)</translation></message>
    <message><source>Auto-Löschung entfernen</source><translation>Remove auto-delete</translation></message>
    <message><source>Sensibler Inhalt – verschwindet in %1 s. Klicken zum Behalten.</source><translation>Sensitive content – disappears in %1 s. Click to keep.</translation></message>
    <message><source>Allgemein</source><translation>General</translation></message>
    <message><source>Kurzbefehle</source><translation>Shortcuts</translation></message>
    <message><source>Platzhalter</source><translation>Placeholders</translation></message>
    <message><source>KI</source><translation>AI</translation></message>
    <message><source>Privatsphäre</source><translation>Privacy</translation></message>
    <message><source>Über</source><translation>About</translation></message>
    <message><source>Sprache:</source><translation>Language:</translation></message>
    <message><source>Bei der Anmeldung starten</source><translation>Start at login</translation></message>
    <message><source>Anzeigegröße:</source><translation>Display size:</translation></message>
    <message><source>Kompakt</source><translation>Compact</translation></message>
    <message><source>Standard</source><translation>Standard</translation></message>
    <message><source>Groß</source><translation>Large</translation></message>
    <message><source>Zwischenablage nach dem Einfügen wiederherstellen</source><translation>Restore the clipboard after pasting</translation></message>
    <message><source>Direktes Einfügen:</source><translation>Direct paste:</translation></message>
    <message><source>Aktiv</source><translation>Active</translation></message>
    <message><source>XTest nicht verfügbar</source><translation>XTest not available</translation></message>
    <message><source>Nur in X11-Fenstern (Wayland-Sitzung)</source><translation>Only in X11 windows (Wayland session)</translation></message>
    <message><source>Einrichtung öffnen …</source><translation>Open Setup …</translation></message>
    <message><source>Fügt den zuletzt kopierten Text ohne Formatierung in die aktive App ein – ohne das Panel zu öffnen.</source><translation>Pastes the most recently copied text without formatting into the active app – without opening the panel.</translation></message>
    <message><source>Halten, Anweisung sprechen („mach eine Liste daraus“, „antworte freundlich …“), loslassen – wirkt auf die letzte Kopie. Im Panel: %1 auf der Auswahl.</source><translation>Hold, speak an instruction (“make a list of it”, “reply kindly …”), release – acts on the last copy. In the panel: %1 on the selection.</translation></message>
    <message><source>Umschalt+Super halten (empfohlen)</source><translation>Hold Shift+Super (recommended)</translation></message>
    <message><source>Eigener Shortcut</source><translation>Own shortcut</translation></message>
    <message><source>Halten, Text sprechen, loslassen – das Gesagte wird wörtlich an der Cursorposition eingefügt. Die Sprachleiste zeigt die Aufnahme.</source><translation>Hold, speak, release – what you said is inserted verbatim at the cursor position. The voice bar shows the recording.</translation></message>
    <message><source>Im Panel (fest belegt)</source><translation>In the Panel (fixed)</translation></message>
    <message><source>Einfügen / als reiner Text</source><translation>Paste / as plain text</translation></message>
    <message><source>Aktionen-Palette</source><translation>Action palette</translation></message>
    <message><source>In Board speichern/verschieben</source><translation>Save/move to board</translation></message>
    <message><source>Quick Look / Stapel wählen / Stapel starten</source><translation>Quick Look / choose stack / start stack</translation></message>
    <message><source>Mehrfachauswahl</source><translation>Multiple selection</translation></message>
    <message><source>Board wechseln</source><translation>Switch board</translation></message>
    <message><source>Pinnen / Löschen / Rückgängig</source><translation>Pin / Delete / Undo</translation></message>
    <message><source>Tavrin</source><translation>Tavrin</translation></message>
    <message><source>Version</source><translation>Version</translation></message>
    <message><source>Rechtliche Hinweise</source><translation>Legal Notices</translation></message>
    <message><source>Drittanbieter-Lizenzen …</source><translation>Third-Party Licenses …</translation></message>
    <message><source>Enthält die Lizenztexte aller im geprüften Build verwendeten Pakete sowie der optionalen lokalen KI-Modelle.</source><translation>Contains the license texts of all packages used in the reviewed build and of the optional local AI models.</translation></message>
    <message><source>Drittanbieter-Lizenzen</source><translation>Third-Party Licenses</translation></message>
    <message><source>Die Drittanbieter-Lizenzdatei fehlt. Bitte Tavrin neu installieren oder den Support kontaktieren.</source><translation>The third-party license file is missing. Please reinstall Tavrin or contact support.</translation></message>
    <message><source>KI-Funktionen:</source><translation>AI features:</translation></message>
    <message><source>Alles bleibt auf diesem Computer – Texte werden lokal verarbeitet.</source><translation>Everything stays on this computer – texts are processed locally.</translation></message>
    <message><source>Cloud-Modus mit Cloud-Schutz: Sensible Daten (Namen, IBANs, Beträge …) werden vor dem Senden lokal maskiert – du prüfst jede Anfrage, bevor sie diesen Computer verlässt. Empfänger: %1.</source><translation>Cloud mode with cloud protection: sensitive data (names, IBANs, amounts …) is masked locally before sending – you review every request before it leaves this computer. Recipient: %1.</translation></message>
    <message><source>Cloud-Modus UNGESCHÜTZT: Ausgewählte Inhalte verlassen diesen Computer im Klartext und werden an %1 gesendet.</source><translation>Cloud mode UNPROTECTED: selected content leaves this computer in plain text and is sent to %1.</translation></message>
    <message><source>Cloud-Schutz: sensible Daten vor dem Senden maskieren</source><translation>Cloud protection: mask sensitive data before sending</translation></message>
    <message><source>Namen, E-Mails, Telefonnummern, IBANs/Karten und Adressen werden lokal durch Platzhalter ersetzt; du prüfst die maskierte Fassung vor jedem Senden. Die Zuordnung bleibt ausschließlich im Arbeitsspeicher – die Cloud sieht nie die Originale.</source><translation>Names, e-mail addresses, phone numbers, IBANs/cards and addresses are replaced locally by placeholders; you review the masked version before every send. The mapping stays in memory only – the cloud never sees the originals.</translation></message>
    <message><source>Auch Geldbeträge maskieren</source><translation>Mask amounts of money too</translation></message>
    <message><source>KI läuft nie automatisch: Sie verarbeitet ausschließlich den Clip, den du auswählst – plus Snippets, die du per @Name erwähnst.</source><translation>AI never runs on its own: it only processes the clip you select – plus snippets you mention with @Name.</translation></message>
    <message><source>Lokale Modelle (einmaliger Download, danach offline)</source><translation>Local models (one-time download, offline afterwards)</translation></message>
    <message><source>Tavrin enthält keine KI-Modellgewichte. Erst ein Klick auf „Laden“ lädt das gewählte, kommerziell geprüfte Modell von Hugging Face. Dabei sieht der Downloadanbieter technische Verbindungsdaten wie deine IP-Adresse, aber keine Zwischenablage-Inhalte.</source><translation>Tavrin contains no AI model weights. Only a click on “Download” fetches the chosen, commercially vetted model from Hugging Face. The download provider sees technical connection data such as your IP address, but no clipboard contents.</translation></message>
    <message><source>Dieser Computer</source><translation>This computer</translation></message>
    <message><source>%lld GB Arbeitsspeicher</source><translation>%lld GB memory</translation></message>
    <message><source>Stärkere Modelle für Computer mit 16 GB+ RAM</source><translation>Stronger models for computers with 16 GB+ RAM</translation></message>
    <message><source>Speicherort: </source><translation>Location: </translation></message>
    <message><source>%lld GB empfohlen</source><translation>%lld GB recommended</translation></message>
    <message><source>Quelle ↗</source><translation>Source ↗</translation></message>
    <message><source>Lizenz: </source><translation>License: </translation></message>
    <message><source>Prüfstand </source><translation>Revision </translation></message>
    <message><source>Laden</source><translation>Download</translation></message>
    <message><source>Verwenden</source><translation>Use</translation></message>
    <message><source>Modell löschen</source><translation>Delete model</translation></message>
    <message><source>Download fehlgeschlagen: %@</source><translation>Download failed: %@</translation></message>
    <message><source>Qwen 3 (1,7B)</source><translation>Qwen 3 (1.7B)</translation></message>
    <message><source>~4,7 GB</source><translation>~4.7 GB</translation></message>
    <message><source>~1,3 GB</source><translation>~1.3 GB</translation></message>
    <message><source>~9,0 GB</source><translation>~9.0 GB</translation></message>
    <message><source>~19,9 GB</source><translation>~19.9 GB</translation></message>
    <message><source>Empfohlen: beste Antwortqualität, sehr gutes Deutsch – braucht ~6 GB RAM.</source><translation>Recommended: best answer quality, very good German – needs ~6 GB RAM.</translation></message>
    <message><source>Sehr schnell und klein – für kurze Umformulierungen auf sparsamen Computern.</source><translation>Very fast and small – for short rewordings on modest computers.</translation></message>
    <message><source>Deutlich stärkere Formulierungen – braucht ~11 GB freien RAM (Computer mit 16 GB+).</source><translation>Much stronger wording – needs ~11 GB of free RAM (computers with 16 GB+).</translation></message>
    <message><source>Nahe Cloud-Qualität, komplett offline – braucht ~22 GB freien RAM (Computer mit 32 GB+).</source><translation>Close to cloud quality, completely offline – needs ~22 GB of free RAM (computers with 32 GB+).</translation></message>
    <message><source>Das gewählte lokale Modell ist nicht vollständig heruntergeladen und geprüft – lade es in den Einstellungen → KI herunter.</source><translation>The chosen local model is not completely downloaded and verified – download it in Settings → AI.</translation></message>
    <message><source>Lokale Modelle können in dieser Ausgabe nicht geladen werden.</source><translation>Local models cannot be loaded in this edition.</translation></message>
    <message><source>Unsicherer Katalogeintrag: %1</source><translation>Unsafe catalogue entry: %1</translation></message>
    <message><source>Für dieses Modell sind keine geprüften Dateien hinterlegt.</source><translation>No verified files are on record for this model.</translation></message>
    <message><source>Für „%1“ sind keine geprüfte Größe und Prüfsumme hinterlegt.</source><translation>No verified size and checksum are on record for “%1”.</translation></message>
    <message><source>Der Ordner kann nicht angelegt werden.</source><translation>The folder cannot be created.</translation></message>
    <message><source>An dieser Stelle liegt keine gewöhnliche Datei.</source><translation>There is no ordinary file at this place.</translation></message>
    <message><source>Dieses Modell wird bereits heruntergeladen.</source><translation>This model is already being downloaded.</translation></message>
    <message><source>Der Modell-Server antwortete mit Status %1 für „%2“.</source><translation>The model server answered with status %1 for “%2”.</translation></message>
    <message><source>Keine Verbindung zum Modell-Server: %1</source><translation>No connection to the model server: %1</translation></message>
    <message><source>„%1“ hat nicht die geprüfte Größe – die Datei wurde verworfen.</source><translation>“%1” does not have the verified size – the file was discarded.</translation></message>
    <message><source>„%1“ stimmt nicht mit der geprüften Prüfsumme überein – die Datei wurde verworfen.</source><translation>“%1” does not match the verified checksum – the file was discarded.</translation></message>
    <message><source>Die Modelldatei konnte nicht gespeichert werden: %1</source><translation>The model file could not be saved: %1</translation></message>
    <message><source>Nicht genug Speicherplatz: %1 benötigt, %2 frei</source><translation>Not enough disk space: %1 needed, %2 free</translation></message>
    <message><source>Das lokale Modell ist beschädigt – lösche es und lade es neu.</source><translation>The local model is damaged – delete it and download it again.</translation></message>
    <message><source>Beschädigt – löschen und neu laden</source><translation>Damaged – delete and download again</translation></message>
    <message><source>Cloud-Zugang</source><translation>Cloud access</translation></message>
    <message><source>Anbieter:</source><translation>Provider:</translation></message>
    <message><source>Wichtig: Ein Chat-Abo des Anbieters (ChatGPT Plus, Claude Pro …) genügt NICHT – nötig ist ein API-Key (Bezahlung nach Verbrauch) aus dessen Entwicklerkonsole.</source><translation>Important: a chat subscription (ChatGPT Plus, Claude Pro …) is NOT enough – you need an API key (pay as you go) from the provider's developer console.</translation></message>
    <message><source>API-Key bei %1 erstellen ↗</source><translation>Create an API key at %1 ↗</translation></message>
    <message><source>Basis-URL (OpenAI-kompatibel), z. B. </source><translation>Base URL (OpenAI-compatible), e.g. </translation></message>
    <message><source>Funktioniert mit OpenAI-kompatiblen Diensten. Entfernte Endpunkte brauchen HTTPS; HTTP ist nur lokal erlaubt, z. B. Ollama unter </source><translation>Works with OpenAI-compatible services. Remote endpoints need HTTPS; HTTP is allowed only locally, e.g. Ollama at </translation></message>
    <message><source>%1 API-Key (%2…)</source><translation>%1 API key (%2…)</translation></message>
    <message><source>API-Key des Anbieters</source><translation>Provider's API key</translation></message>
    <message><source>API-Key gespeichert. Leer lassen, um ihn zu verwenden, oder einen neuen Schlüssel eingeben.</source><translation>API key stored. Leave empty to use it, or enter a new key.</translation></message>
    <message><source>Erst „Verbinden“ liest den gespeicherten API-Key und lädt die Modellliste vom Anbieter.</source><translation>Only “Connect” reads the stored API key and loads the model list from the provider.</translation></message>
    <message><source>Verbinden</source><translation>Connect</translation></message>
    <message><source>Verbindet …</source><translation>Connecting …</translation></message>
    <message numerus="yes"><source>✓ Verbunden – %1 Modelle verfügbar</source><translation><numerusform>✓ Connected – %1 model available</numerusform><numerusform>✓ Connected – %1 models available</numerusform></translation></message>
    <message><source>Verbindung fehlgeschlagen: %1</source><translation>Connection failed: %1</translation></message>
    <message><source>Modell:</source><translation>Model:</translation></message>
    <message><source>Eigenes Modell …</source><translation>Custom model …</translation></message>
    <message><source>Modell-ID, z. B. kimi-k3-preview</source><translation>Model ID, e.g. kimi-k3-preview</translation></message>
    <message><source>Übernehmen</source><translation>Apply</translation></message>
    <message><source>Genaue Modell-ID aus der Doku des Anbieters – nützlich für brandneue Modelle, die die Liste noch nicht führt.</source><translation>Exact model ID from the provider's documentation – useful for brand-new models the list does not show yet.</translation></message>
    <message><source>Der Key wird verschlüsselt im Schlüsselbund des Systems gespeichert und ausschließlich an %1 gesendet.</source><translation>The key is stored encrypted in the system keyring and sent only to %1.</translation></message>
    <message><source>KI testen</source><translation>Test AI</translation></message>
    <message><source>Testet …</source><translation>Testing …</translation></message>
    <message><source>Schickt eine Mini-Anfrage an den gewählten Provider. Beim lokalen Modell lädt der erste Test das Modell in den Speicher (kann 10–30 s dauern).</source><translation>Sends a tiny request to the chosen provider. With the local model, the first test loads the model into memory (may take 10–30 s).</translation></message>
    <message><source>Stil-Regeln – gelten automatisch für JEDE KI-Anfrage</source><translation>Style rules – apply automatically to EVERY AI request</translation></message>
    <message><source>Voice-Presets – nur wenn du den Namen SPRICHST</source><translation>Voice presets – only when you SAY the name</translation></message>
    <message><source>Abkürzungen für Voice Paste: Sprich den Namen („Support-Antwort“), Tavrin nutzt die hinterlegte Anweisung. Anders als Stil-Regeln nur auf Abruf – nicht automatisch.</source><translation>Shortcuts for Voice Paste: say the name (“Support reply”) and Tavrin uses the stored instruction. Unlike style rules, only on request – not automatically.</translation></message>
    <message><source>Name (z. B. Support-Antwort)</source><translation>Name (e.g. Support reply)</translation></message>
    <message><source>Anweisung (z. B. Antworte freundlich, max. 120 Wörter)</source><translation>Instruction (e.g. Reply kindly, max. 120 words)</translation></message>
    <message><source>Immer aktiv, ohne dass du etwas sagen musst (anders als Voice-Presets, die du per Namen aufrufst). Mehrzeilig möglich – z. B. eine feste Anrede:
„Beginne E-Mail-Antworten immer so:
Guten Tag {Name}

Vielen Dank für Ihre Nachricht.“</source><translation>Always active, without you saying anything (unlike voice presets, which you call by name). Several lines are fine – e.g. a fixed greeting:
“Always begin e-mail replies like this:
Good day {Name}

Thank you for your message.”</translation></message>
    <message><source>Neue Regel – Zeilenumbrüche mit ↩ …</source><translation>New rule – line breaks with ↩ …</translation></message>
    <message><source>Regel hinzufügen</source><translation>Add rule</translation></message>
    <message><source>Auf einen Blick</source><translation>At a glance</translation></message>
    <message><source>AES-256-GCM aktiv</source><translation>AES-256-GCM active</translation></message>
    <message><source>Schlüssel im Schlüsselbund der Sitzung (Secret Service) · kein Klartext auf der Platte</source><translation>Key in the session keyring (Secret Service) · no plain text on disk</translation></message>
    <message><source>Keine Netzwerkverbindungen</source><translation>No network connections</translation></message>
    <message><source>Updates, Modell-Downloads und Cloud-KI nur auf deinen Klick</source><translation>Updates, model downloads and cloud AI only when you click</translation></message>
    <message numerus="yes"><source>%1 Items im Verlauf · %2 in Boards</source><translation><numerusform>%1 item in history · %2 in boards</numerusform><numerusform>%1 items in history · %2 in boards</numerusform></translation></message>
    <message><source>Verlauf: %1 verschlüsselt gespeichert</source><translation>History: %1 stored encrypted</translation></message>
    <message><source>Verlauf wird gezählt …</source><translation>Counting the history …</translation></message>
    <message numerus="yes"><source>%1 Kopien nie gespeichert</source><translation><numerusform>%1 copy never stored</numerusform><numerusform>%1 copies never stored</numerusform></translation></message>
    <message><source>%1× als vertraulich markiert · %2× aus ausgeschlossenen Apps</source><translation>%1× marked confidential · %2× from excluded apps</translation></message>
    <message numerus="yes"><source>%1 Secrets mit Auto-Verfall</source><translation><numerusform>%1 secret with auto-expiry</numerusform><numerusform>%1 secrets with auto-expiry</numerusform></translation></message>
    <message><source>Erkannte 2FA-Codes, Passwörter und API-Keys – löschen sich nach 60 Sekunden</source><translation>Detected 2FA codes, passwords and API keys – deleted after 60 seconds</translation></message>
    <message><source>Speicherort anzeigen</source><translation>Show storage location</translation></message>
    <message><source>Duplikate</source><translation>Duplicates</translation></message>
    <message><source>Beim Kopieren erkennt Tavrin exakte und fast identische Kopien (nur Leerzeichen/Zeilenenden anders) und hält den Verlauf automatisch sauber. Die Bereinigung räumt zusätzlich Alt-Bestände auf – pro Duplikat-Gruppe bleibt das neueste Item (gepinnte und benannte zuerst). Boards bleiben unberührt.</source><translation>When copying, Tavrin detects exact and near-identical copies (differing only in spaces/line endings) and keeps the history clean automatically. The clean-up also tidies up older entries – the newest item of each duplicate group stays (pinned and named ones first). Boards are left untouched.</translation></message>
    <message><source>Duplikate im Verlauf bereinigen …</source><translation>Clean Up Duplicates in History …</translation></message>
    <message><source>Fast identische Kopien im Verlauf zusammenführen? Pro Gruppe bleibt ein Item erhalten.</source><translation>Merge near-identical copies in the history? One item per group is kept.</translation></message>
    <message><source>Duplikate bereinigen</source><translation>Clean Up Duplicates</translation></message>
    <message><source>Duplikate werden gesucht …</source><translation>Looking for duplicates …</translation></message>
    <message numerus="yes"><source>%1 Duplikate entfernt.</source><translation><numerusform>%1 duplicate removed.</numerusform><numerusform>%1 duplicates removed.</numerusform></translation></message>
    <message><source>Keine Duplikate gefunden.</source><translation>No duplicates found.</translation></message>
    <message><source>Bereinigung fehlgeschlagen: %1</source><translation>Clean-up failed: %1</translation></message>
    <message><source>Aufbewahrung</source><translation>Retention</translation></message>
    <message><source>Löschen nach:</source><translation>Delete after:</translation></message>
    <message><source>Maximale Anzahl:</source><translation>Maximum number:</translation></message>
    <message><source>7 Tage</source><translation>7 days</translation></message>
    <message><source>30 Tage</source><translation>30 days</translation></message>
    <message><source>90 Tage</source><translation>90 days</translation></message>
    <message><source>1 Jahr</source><translation>1 year</translation></message>
    <message><source>Für immer</source><translation>Forever</translation></message>
    <message><source>Unbegrenzt</source><translation>Unlimited</translation></message>
    <message><source>Nach dem Einfügen aus dem Verlauf löschen</source><translation>Delete from history after pasting</translation></message>
    <message><source>Eingefügte Items verschwinden aus dem Verlauf – gepinnte Items und Boards bleiben.</source><translation>Pasted items disappear from the history – pinned items and boards stay.</translation></message>
    <message><source>2FA-Codes nach 60 Sekunden löschen</source><translation>Delete 2FA codes after 60 seconds</translation></message>
    <message><source>Passwörter &amp; API-Keys nach 60 Sekunden löschen</source><translation>Delete passwords &amp; API keys after 60 seconds</translation></message>
    <message><source>Fängt Passwörter aus Browser-Extensions (z. B. Proton Pass in Chrome) sowie API-Keys, Tokens und Private Keys ab, die sich nicht als vertraulich markieren.</source><translation>Catches passwords from browser extensions (e.g. Proton Pass in Chrome) as well as API keys, tokens and private keys that do not mark themselves as confidential.</translation></message>
    <message><source>IBANs &amp; Kreditkartennummern nach 60 Sekunden löschen</source><translation>Delete IBANs &amp; credit card numbers after 60 seconds</translation></message>
    <message><source>Erkennt Finanzdaten per Prüfsummen-Validierung (mod-97/Luhn). Abschalten, wenn du beruflich häufig IBANs kopierst und im Verlauf brauchst.</source><translation>Detects financial data by checksum validation (mod-97/Luhn). Turn off if you often copy IBANs for work and need them in the history.</translation></message>
    <message><source>Ausgeschlossene Apps</source><translation>Excluded Apps</translation></message>
    <message><source>Kopien aus diesen Apps werden nie erfasst. Gängige Passwort-Manager sind immer ausgeschlossen.</source><translation>Copies from these apps are never captured. Common password managers are always excluded.</translation></message>
    <message><source>App hinzufügen …</source><translation>Add App …</translation></message>
    <message><source>Keine Apps gefunden.</source><translation>No apps found.</translation></message>
    <message><source>Sicherung</source><translation>Backup</translation></message>
    <message><source>Exportiert Verlauf und Boards als eine Datei, verschlüsselt mit einer Passphrase deiner Wahl (AES-256, PBKDF2). Ohne Passphrase ist die Datei wertlos.</source><translation>Exports history and boards as one file, encrypted with a passphrase of your choice (AES-256, PBKDF2). Without the passphrase the file is worthless.</translation></message>
    <message><source>Sicherung exportieren …</source><translation>Export Backup …</translation></message>
    <message><source>Sicherung importieren …</source><translation>Import Backup …</translation></message>
    <message><source>Passphrase für die Sicherung festlegen</source><translation>Set a passphrase for the backup</translation></message>
    <message><source>Passphrase der Sicherung eingeben</source><translation>Enter the backup's passphrase</translation></message>
    <message><source>Mindestens 8 Zeichen. Gut merken – ohne Passphrase gibt es keinen Zugriff auf die Sicherung.</source><translation>At least 8 characters. Remember it well – without the passphrase there is no access to the backup.</translation></message>
    <message><source>OK</source><translation>OK</translation></message>
    <message><source>Export abgebrochen (Passphrase fehlt oder zu kurz).</source><translation>Export cancelled (passphrase missing or too short).</translation></message>
    <message><source>Sicherung wird exportiert …</source><translation>Exporting backup …</translation></message>
    <message><source>Exportiert: %1, %2.</source><translation>Exported: %1, %2.</translation></message>
    <message numerus="yes"><source>%1 beschädigte Inhalte konnten nicht gesichert werden.</source><translation><numerusform>%1 damaged item could not be backed up.</numerusform><numerusform>%1 damaged items could not be backed up.</numerusform></translation></message>
    <message><source>Export fehlgeschlagen: %1</source><translation>Export failed: %1</translation></message>
    <message><source>Sicherung wird importiert …</source><translation>Importing backup …</translation></message>
    <message><source>Importiert: %1, %2.</source><translation>Imported: %1, %2.</translation></message>
    <message><source>Import fehlgeschlagen: %1</source><translation>Import failed: %1</translation></message>
    <message><source>Gesamten Verlauf löschen …</source><translation>Delete Entire History …</translation></message>
    <message><source>Gesamten Verlauf unwiderruflich löschen?</source><translation>Delete the entire history irrevocably?</translation></message>
    <message><source>Alles löschen</source><translation>Delete All</translation></message>
    <message><source>Verlauf wird gelöscht …</source><translation>Deleting the history …</translation></message>
    <message><source>Löschen fehlgeschlagen: %1</source><translation>Deletion failed: %1</translation></message>
    <message><source>Alle lokalen Tavrin-Daten</source><translation>All Local Tavrin Data</translation></message>
    <message><source>Entfernt Verlauf, Boards, Einstellungen, Tavrin-Modelle, API-Keys und den lokalen Inhaltsschlüssel. Externe Sicherungsdateien und wiederverwendete Modelle anderer Apps bleiben bestehen.</source><translation>Removes history, boards, settings, Tavrin models, API keys and the local content key. External backup files and models reused from other apps remain.</translation></message>
    <message><source>Alle Tavrin-Daten löschen …</source><translation>Delete All Tavrin Data …</translation></message>
    <message><source>LÖSCHEN</source><translation>DELETE</translation></message>
    <message><source>Alle lokalen Tavrin-Daten unwiderruflich löschen?</source><translation>Irrevocably delete all local Tavrin data?</translation></message>
    <message><source>Exportiere vorher eine Sicherung, falls du Inhalte behalten möchtest. Gib %1 ein und wähle anschließend „Alle Daten löschen“. Tavrin wird danach beendet.</source><translation>Export a backup first if you want to keep content. Type %1 and then choose “Delete All Data”. Tavrin will quit afterwards.</translation></message>
    <message><source>Alle Daten löschen</source><translation>Delete All Data</translation></message>
    <message><source>Nicht gelöscht: Bestätigungswort stimmt nicht überein.</source><translation>Not deleted: confirmation word does not match.</translation></message>
    <message><source>Alle Tavrin-Daten werden gelöscht …</source><translation>Deleting all Tavrin data …</translation></message>
    <message><source>Tavrin-Daten gelöscht</source><translation>Tavrin Data Deleted</translation></message>
    <message><source>Die lokale App-Ablage wurde entfernt. Externe Sicherungsdateien wurden nicht verändert. Tavrin wird jetzt beendet.</source><translation>The local app storage has been removed. External backup files were not changed. Tavrin will now quit.</translation></message>
    <message><source>Datenlöschung nicht vollständig abgeschlossen</source><translation>Data Deletion Not Fully Completed</translation></message>
    <message><source>%1 Tavrin wird beendet, damit kein teilweise zurückgesetzter Zustand weiterverwendet wird. Starte die App neu und versuche es erneut oder kontaktiere den Support.</source><translation>%1 Tavrin will quit so that no partially reset state is used further. Restart the app and try again or contact support.</translation></message>
    <message><source>Beenden</source><translation>Quit</translation></message>
    <message><source>Sichern unter</source><translation>Save As</translation></message>
    <message><source>Öffnen</source><translation>Open</translation></message>
    <message><source>Dateiname:</source><translation>File name:</translation></message>
    <message><source>Ordner:</source><translation>Look in:</translation></message>
    <message><source>Dateityp:</source><translation>File type:</translation></message>
    <message><source>Alle Dateien</source><translation>All Files</translation></message>
    <message><source>Kein Element ausgewählt</source><translation>No Item Selected</translation></message>
    <message><source>Gekürzt – ␣ zeigt mehr, ↩ fügt alles ein (%@ Zeichen)</source><translation>Shortened – ␣ shows more, ↩ pastes everything (%@ characters)</translation></message>
    <message><source>alle Aktionen</source><translation>all actions</translation></message>
    <message><source>Im Browser öffnen</source><translation>Open in Browser</translation></message>
    <message><source>Sensibler Inhalt – wird automatisch gelöscht</source><translation>Sensitive content – deleted automatically</translation></message>
    <message numerus="yes"><source>… und %1 weitere Dateien</source><translation><numerusform>… and %1 more file</numerusform><numerusform>… and %1 more files</numerusform></translation></message>
    <message><source>␣ oder esc schließt</source><translation>␣ or esc closes</translation></message>
    <message><source>= %@ einfügen</source><translation>Paste = %@</translation></message>
    <message><source>%@ einfügen</source><translation>Paste %@</translation></message>
    <message><source>Base64 dekodieren</source><translation>Decode Base64</translation></message>
    <message><source>URL dekodiert einfügen</source><translation>Paste URL Decoded</translation></message>
    <message><source>Ohne Tracking einfügen</source><translation>Paste Without Tracking</translation></message>
    <message><source>JSON formatieren</source><translation>Format JSON</translation></message>
    <message><source>Als %@</source><translation>As %@</translation></message>
    <message><source>Antwort verfassen</source><translation>Compose Reply</translation></message>
    <message><source>%lld E-Mail-Adressen</source><translation>%lld Email Addresses</translation></message>
    <message><source>%lld Links extrahieren</source><translation>Extract %lld Links</translation></message>
    <message><source>Zeilen sortieren</source><translation>Sort Lines</translation></message>
    <message><source>Duplikate entfernen</source><translation>Remove Duplicates</translation></message>
    <message><source>Bibliothek</source><translation>Library</translation></message>
    <message><source>Keine Gruppe</source><translation>No Group</translation></message>
    <message><source>In Gruppe</source><translation>Move to Group</translation></message>
    <message><source>Board exportieren …</source><translation>Export Board …</translation></message>
    <message><source>Kontext deaktivieren</source><translation>Deactivate Context</translation></message>
    <message><source>Als aktiven Kontext</source><translation>Make Active Context</translation></message>
    <message><source>Gruppe auflösen</source><translation>Dissolve Group</translation></message>
    <message><source>Aktiver Kontext – das Panel zeigt nur diese Boards (plus gruppenlose)</source><translation>Active context – the panel shows only these boards (plus those without a group)</translation></message>
    <message><source>Gruppe</source><translation>Group</translation></message>
    <message><source>Board aus .tavrinboard-Datei importieren</source><translation>Import a board from a .tavrinboard file</translation></message>
    <message><source>Gruppe umbenennen</source><translation>Rename Group</translation></message>
    <message><source>Entsperren …</source><translation>Unlock …</translation></message>
    <message><source>In Zwischenablage kopieren</source><translation>Copy to Clipboard</translation></message>
    <message><source>Duplizieren</source><translation>Duplicate</translation></message>
    <message><source>Sortierung</source><translation>Sort Order</translation></message>
    <message><source>Im Board suchen …</source><translation>Search Board …</translation></message>
    <message><source>Suche löschen</source><translation>Clear Search</translation></message>
    <message><source>Template mit Ausfüll-Feldern</source><translation>Template with fill-in fields</translation></message>
    <message><source>Per Strg+R benannte Verlaufs-Clips. In ein Board ziehen oder über „In Board“ dauerhaft übernehmen.</source><translation>History clips named with Ctrl+R. Drag one onto a board, or keep it for good with “To Board”.</translation></message>
    <message><source>In Board übernehmen</source><translation>Add to Board</translation></message>
    <message><source>wird beim Einfügen abgefragt</source><translation>asked when pasting</translation></message>
    <message><source>Board importieren …</source><translation>Import Board …</translation></message>
    <message><source>Titel (macht das Snippet per Voice/@ abrufbar)</source><translation>Title (makes the snippet available by voice and @)</translation></message>
    <message><source>Empfänger &amp; Felder</source><translation>Recipient &amp; Fields</translation></message>
    <message><source>Felder ausfüllen</source><translation>Fill In Fields</translation></message>
    <message><source>↩ einfügen</source><translation>↩ paste</translation></message>
    <message><source>⇥ nächstes Feld · ↩ einfügen</source><translation>⇥ next field · ↩ paste</translation></message>
    <message><source>Per Cloud-KI erkennen</source><translation>Detect with Cloud AI</translation></message>
    <message><source>Per lokaler KI erkennen</source><translation>Detect with Local AI</translation></message>
    <message><source>Cloud-KI: Zwischenablage und letzte Kopien werden an deinen Cloud-Anbieter gesendet</source><translation>Cloud AI: the clipboard and your latest copies are sent to your cloud provider</translation></message>
    <message><source>Lokale KI: alles bleibt auf diesem Computer</source><translation>Local AI: everything stays on this computer</translation></message>
    <message><source>Empfänger</source><translation>Recipient</translation></message>
    <message><source>aus letzter Kopie erkannt</source><translation>detected from latest copy</translation></message>
    <message><source>Alle Empfänger-Angaben bearbeiten</source><translation>Edit All Recipient Details</translation></message>
    <message><source>Sprache der Anrede</source><translation>Salutation language</translation></message>
    <message><source>Vorname</source><translation>First name</translation></message>
    <message><source>Nachname</source><translation>Last name</translation></message>
    <message><source>Anrede wählen (Herr/Frau/Neutral)</source><translation>Choose salutation (Mr./Ms./Neutral)</translation></message>
    <message><source>Modell formuliert …</source><translation>Model is writing …</translation></message>
    <message><source>Cloud formuliert …</source><translation>Cloud is writing …</translation></message>
    <message><source>Maskiert gesendet – Cloud formuliert …</source><translation>Sent masked – cloud is writing …</translation></message>
    <message><source>Antwort trifft ein …</source><translation>Answer arriving …</translation></message>
    <message><source>Antwort trifft ein – Platzhalter werden ersetzt</source><translation>Answer arriving – placeholders are being replaced</translation></message>
    <message><source>Verwerfen</source><translation>Discard</translation></message>
    <message><source>Lokal</source><translation>Local</translation></message>
    <message><source>Sprich deine Anweisung …</source><translation>Say your instruction …</translation></message>
    <message><source>z. B. „mach eine Liste daraus“ oder „antworte freundlich …“</source><translation>e.g. “make a list of it” or “reply kindly …”</translation></message>
    <message><source>Sprich deinen Text …</source><translation>Say your text …</translation></message>
    <message><source>Loslassen fügt den Text wörtlich ein</source><translation>Releasing pastes the text word for word</translation></message>
    <message><source>Verstehe …</source><translation>Understanding …</translation></message>
    <message><source>„%1“</source><translation>“%1”</translation></message>
    <message><source>Wird erstellt … esc bricht ab</source><translation>Creating … esc cancels</translation></message>
    <message><source>Cloud-Schutz – geprüft senden?</source><translation>Cloud protection – send reviewed?</translation></message>
    <message><source>Nur die maskierte Fassung verlässt deinen Computer</source><translation>Only the masked version leaves your computer</translation></message>
    <message><source>Entwurf bereit</source><translation>Draft ready</translation></message>
    <message><source>Anpassen und ↩ einfügen – oder esc verwerfen</source><translation>Adjust and ↩ paste – or esc to discard</translation></message>
    <message><source>Was soll anders sein? – tippen oder 🎙 sprechen …</source><translation>What should change? – type or 🎙 speak …</translation></message>
    <message><source>Aufnahme beenden</source><translation>Stop recording</translation></message>
    <message><source>Folge-Anweisung sprechen</source><translation>Speak a follow-up instruction</translation></message>
    <message><source>Mit gleicher Anweisung neu generieren</source><translation>Regenerate with the same instruction</translation></message>
    <message><source>Kopieren</source><translation>Copy</translation></message>
    <message><source>Cloud-Verarbeitung</source><translation>Cloud processing</translation></message>
    <message><source>Spracherkennung lokal – die Anweisung wird über deinen Cloud-Provider verarbeitet.</source><translation>Speech recognition is local – the instruction is processed by your cloud provider.</translation></message>
    <message><source>Alles auf diesem Computer: Spracherkennung und Verarbeitung.</source><translation>Everything on this computer: speech recognition and processing.</translation></message>
    <message><source>Entwurf entsteht …</source><translation>Drafting …</translation></message>
    <message><source>Komplett neu generieren</source><translation>Generate again from scratch</translation></message>
    <message><source>Wird erstellt … (esc bricht ab)</source><translation>Generating … (esc cancels)</translation></message>
    <message><source>Entwurf – bearbeitbar, Original bleibt erhalten.</source><translation>Draft – editable, the original is kept.</translation></message>
    <message><source>Was soll anders sein? – z. B. „kürzer und per Du“ …</source><translation>What should change? – e.g. “shorter and informal” …</translation></message>
    <message><source>Cloud-Modus: Inhalte verlassen deinen Computer</source><translation>Cloud mode: content leaves your computer</translation></message>
    <message><source>Antwort-Entwurf</source><translation>Reply Draft</translation></message>
    <message><source>Antwort an:</source><translation>Reply to:</translation></message>
    <message><source>Anrede wählen – wird für die Grußzeile gebraucht</source><translation>Choose a salutation – needed for the greeting line</translation></message>
    <message><source>Anweisung … (@ erwähnt Snippets, Diktat via %1)</source><translation>Instruction … (@ mentions snippets, dictation via %1)</translation></message>
    <message numerus="yes"><source>%1 Snippet(s) werden mitgegeben</source><translation><numerusform>%1 snippet included</numerusform><numerusform>%1 snippets included</numerusform></translation></message>
    <message><source>Entwurf erstellen</source><translation>Create Draft</translation></message>
    <message><source>Lokale Spracherkennung ist in dieser Version noch nicht verfügbar. Tavrin lädt keine Sprachmodelle herunter.</source><translation>Local speech recognition is not available in this version yet. Tavrin downloads no speech models.</translation></message>
    <message><source>Kein Whisper-Modell geladen (Einstellungen → KI → Spracherkennung).</source><translation>No Whisper model loaded (Settings → AI → Speech Recognition).</translation></message>
    <message><source>Kein Mikrofon gefunden oder Zugriff verweigert – prüfe das Eingabegerät in den Toneinstellungen des Systems.</source><translation>No microphone found or access refused – check the input device in the system's sound settings.</translation></message>
    <message><source>Das Mikrofon ist nicht mehr verfügbar – die Aufnahme wurde verworfen. Prüfe das Eingabegerät in den Toneinstellungen des Systems.</source><translation>The microphone is no longer available – the recording was discarded. Check the input device in the system's sound settings.</translation></message>
    <message><source>Aufnahme zu kurz.</source><translation>Recording too short.</translation></message>
    <message><source>Wörtlich einfügen an der Cursorposition</source><translation>Insert verbatim at the cursor</translation></message>
    <message><source>Wirkt auf letzte Kopie: %@</source><translation>Acts on last copy: %@</translation></message>
    <message><source>Kein Kontext (nur Anweisung)</source><translation>No context (instruction only)</translation></message>
    <message><source>Nichts verstanden – nochmal versuchen.</source><translation>Didn’t catch that – try again.</translation></message>
    <message><source>Das Whisper-Modell ist beschädigt und kann nicht verwendet werden. Lösche es und lade es neu.</source><translation>The Whisper model is damaged and cannot be used. Delete it and download it again.</translation></message>
    <message><source>Das heruntergeladene Whisper-Modell war beschädigt und wurde wieder gelöscht. Lade es erneut.</source><translation>The downloaded Whisper model was damaged and has been deleted again. Download it again.</translation></message>
    <message><source>Dieses Modell wird bereits geladen.</source><translation>This model is already being downloaded.</translation></message>
    <message><source>Das Mikrofon lässt sich nicht öffnen: %1</source><translation>The microphone cannot be opened: %1</translation></message>
    <message><source>Voice Paste (Spracherkennung, on-device)</source><translation>Voice Paste (speech recognition, on-device)</translation></message>
    <message><source>Halte den Voice-Shortcut, sprich eine Anweisung („mach daraus eine Liste“, „antworte freundlich …“) – Tavrin wendet sie auf die letzte Kopie bzw. Auswahl an. Shortcut: Einstellungen → Kurzbefehle.</source><translation>Hold the voice shortcut and speak an instruction (“make it a list”, “reply kindly …”) – Tavrin applies it to the latest copy or selection. Shortcut: Settings → Shortcuts.</translation></message>
    <message><source>Empfohlen, aber nicht vorinstalliert: Erst „Laden“ ruft das gewählte Whisper-Modell (ggml-Datei für whisper.cpp) von Hugging Face ab. Dabei werden technische Verbindungsdaten, jedoch weder Audio noch Zwischenablage-Inhalte übertragen. Danach läuft die Erkennung lokal.</source><translation>Recommended, but not preinstalled: only “Download” fetches the chosen Whisper model (ggml file for whisper.cpp) from Hugging Face. Technical connection data is transmitted, but neither audio nor clipboard contents. Recognition then runs locally.</translation></message>
    <message><source>Automatisch</source><translation>Automatic</translation></message>
    <message><source>„Automatisch“ erkennt die gesprochene Sprache. Falls das Diktat in der falschen Sprache erscheint, hier fest auf Deutsch stellen.</source><translation>“Automatic” detects the spoken language. If dictation appears in the wrong language, set it to German here.</translation></message>
    <message><source>Audio wird nur im Arbeitsspeicher verarbeitet – es wird nie eine Aufnahme gespeichert. Regel-Befehle funktionieren ohne KI-Provider; freie Anweisungen brauchen einen aktiven Provider.</source><translation>Audio is processed in memory only – no recording is ever saved. Rule commands work without an AI provider; free instructions need an active provider.</translation></message>
    <message><source>Bereitstellungsquelle ↗</source><translation>Source ↗</translation></message>
    <message><source>Basislizenz: MIT ↗</source><translation>Base licence: MIT ↗</translation></message>
    <message><source>Whisper Small (kompakt)</source><translation>Whisper Small (compact)</translation></message>
    <message><source>Empfohlen: gutes Deutsch, schnell – der beste Alltags-Kompromiss. Nicht in Tavrin enthalten.</source><translation>Recommended: good German, fast – the best everyday compromise. Not included in Tavrin.</translation></message>
    <message><source>Sehr schnell und klein – für kurze, klar gesprochene Befehle.</source><translation>Very fast and small – for short, clearly spoken commands.</translation></message>
    <message><source>Merklich genauer als Small – guter Mittelweg auf Rechnern mit vielen Kernen.</source><translation>Noticeably more accurate than Small – a good middle ground on computers with many cores.</translation></message>
    <message><source>Beste Erkennungsqualität, auch bei Dialekt und Fachbegriffen.</source><translation>Best recognition quality, also with dialect and technical terms.</translation></message>
    <message><source>Keine Antwort erhalten.</source><translation>No response received.</translation></message>
    <message><source>Fehler: %1</source><translation>Error: %1</translation></message>
    <message><source>✓ Antwort: %1</source><translation>✓ Answer: %1</translation></message>
    <message numerus="yes"><source>%1 Verlaufs-Items</source><translation><numerusform>%1 history item</numerusform><numerusform>%1 history items</numerusform></translation></message>
    <message numerus="yes"><source>%1 Boards</source><translation><numerusform>%1 board</numerusform><numerusform>%1 boards</numerusform></translation></message>
</context>
</TS>
