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
    <message><source>Deutsch</source><translation>German</translation></message>
    <message><source>Englisch</source><translation>English</translation></message>
    <message><source>Italienisch</source><translation>Italian</translation></message>
    <message><source>Französisch</source><translation>French</translation></message>
    <message><source>Formell</source><translation>Formal</translation></message>
    <message><source>Locker</source><translation>Casual</translation></message>
    <message><source>Vorlagen …</source><translation>Templates …</translation></message>
    <message><source>GROSSBUCHSTABEN</source><translation>UPPERCASE</translation></message>
    <message><source>kleinbuchstaben</source><translation>lowercase</translation></message>
    <message><source>Title Case</source><translation>Title Case</translation></message>
    <message><source>Satzanfang groß</source><translation>Sentence case</translation></message>
    <message><source>Ohne Zeilenumbrüche</source><translation>Single Line</translation></message>
    <message><source>Ohne Leerraum am Rand</source><translation>Trimmed</translation></message>
    <message><source>Der verschlüsselte Inhalt ist zu kurz und kann nicht geöffnet werden.</source><translation>The encrypted content is too short and cannot be opened.</translation></message>
    <message><source>Der verschlüsselte Inhalt konnte nicht geöffnet werden: falscher Schlüssel oder beschädigte Daten.</source><translation>The encrypted content could not be opened: wrong key or damaged data.</translation></message>
    <message><source>Der Inhalt konnte nicht verschlüsselt werden.</source><translation>The content could not be encrypted.</translation></message>
    <message><source>Der gespeicherte Inhaltsschlüssel hat eine ungültige Länge (%1 statt 32 Bytes). Er wird weder verwendet noch ersetzt.</source><translation>The stored content key has an invalid length (%1 instead of 32 bytes). It is neither used nor replaced.</translation></message>
    <message><source>Der Schlüssel der gespeicherten Inhalte fehlt im Schlüsselbund. Die vorhandenen Einträge lassen sich ohne ihn nicht öffnen, darum wird kein neuer Schlüssel angelegt.</source><translation>The key of the stored content is missing from the keyring. The existing entries cannot be opened without it, so no new key is created.</translation></message>
    <message><source>Datenbankfehler: %1</source><translation>Database error: %1</translation></message>
    <message><source>Es wurde kein absoluter Datenordner gefunden. Setze XDG_DATA_HOME oder HOME auf einen absoluten Pfad.</source><translation>No absolute data folder was found. Set XDG_DATA_HOME or HOME to an absolute path.</translation></message>
    <message><source>Ungültige Bundle-Kennung: %1</source><translation>Invalid bundle identifier: %1</translation></message>
    <message><source>Der Ordner konnte nicht angelegt werden: %1</source><translation>The folder could not be created: %1</translation></message>
</context>
</TS>
