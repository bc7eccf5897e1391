<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CommandLine</name>
    <message>
        <source>No server link was given after -url.</source>
        <translation>Nach -url wurde kein Server-Link angegeben.</translation>
    </message>
    <message>
        <source>The server link &quot;%1&quot; has no &quot;://&quot; after its scheme.</source>
        <translation>Der Server-Link „%1“ hat kein „://“ nach seinem Schema.</translation>
    </message>
    <message>
        <source>The server link &quot;%1&quot; names no server.</source>
        <translation>Der Server-Link „%1“ nennt keinen Server.</translation>
    </message>
    <message>
        <source>The host of the server link &quot;%1&quot; is not a host name or an IPv4 address: only letters, digits, &quot;-&quot; and &quot;.&quot; may stand there.</source>
        <translation>Der Host des Server-Links „%1“ ist kein Hostname und keine IPv4-Adresse: Dort dürfen nur Buchstaben, Ziffern, „-“ und „.“ stehen.</translation>
    </message>
    <message>
        <source>The port &quot;%2&quot; of the server link &quot;%1&quot; is not a number from 1 to 65535.</source>
        <translation>Der Port „%2“ des Server-Links „%1“ ist keine Zahl von 1 bis 65535.</translation>
    </message>
    <message>
        <source>Usage: portolan [-master HOST[:PORT]] [-threads N]
       portolan -url LINK

Browses the game servers that a master server lists, and joins them.

  -master HOST[:PORT]  ask this master server (port %1 unless given) for this run
  -threads N           refresh on N workers (1 to %2) for this run
  -url LINK            join the server of a portolan:// link, then exit
  --help               print this help and exit
  --version            print the version and exit

Switches are recognised in any letter case; other arguments are ignored.
</source>
        <translation>Aufruf: portolan [-master HOST[:PORT]] [-threads N]
       portolan -url LINK

Durchsucht die Spielserver, die ein Master-Server nennt, und tritt ihnen bei.

  -master HOST[:PORT]  diesen Master-Server fragen (Port %1, wenn keiner angegeben ist), für diesen Lauf
  -threads N           mit N Arbeitern (1 bis %2) aktualisieren, für diesen Lauf
  -url LINK            dem Server eines portolan://-Links beitreten, dann beenden
  --help               diese Hilfe ausgeben und beenden
  --version            die Version ausgeben und beenden

Schalter werden in jeder Groß- und Kleinschreibung erkannt; andere Argumente werden übergangen.
</translation>
    </message>
</context>
<context>
    <name>TFrmConnect</name>
    <message>
        <source>No game executable is chosen in the settings.</source>
        <translation>In den Einstellungen ist kein Spielprogramm gewählt.</translation>
    </message>
    <message>
        <source>The game executable &quot;%1&quot; does not exist.</source>
        <translation>Das Spielprogramm „%1“ existiert nicht.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an executable file.</source>
        <translation>„%1“ ist keine ausführbare Datei.</translation>
    </message>
    <message>
        <source>Starting &quot;%1&quot; failed: %2.</source>
        <translation>Der Start von „%1“ ist fehlgeschlagen: %2.</translation>
    </message>
    <message>
        <source>The game could not be started. %1</source>
        <translation>Das Spiel konnte nicht gestartet werden. %1</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>Verbinden...</translation>
    </message>
    <message>
        <source>Querying server...</source>
        <translation>Server wird abgefragt...</translation>
    </message>
    <message>
        <source>Server requires a password:</source>
        <translation>Der Server verlangt ein Passwort:</translation>
    </message>
    <message>
        <source>Force connect</source>
        <translation>Trotzdem verbinden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Connecting to %1 (%2ms)</source>
        <translation>Verbinden mit %1 (%2ms)</translation>
    </message>
    <message>
        <source>Connecting to %1</source>
        <translation>Verbinden mit %1</translation>
    </message>
    <message>
        <source>Server seems to be offline.</source>
        <translation>Der Server scheint offline zu sein.</translation>
    </message>
    <message>
        <source>Server is full. Will auto-connect as a slot gets available.</source>
        <translation>Der Server ist voll. Sobald ein Platz frei wird, wird automatisch verbunden.</translation>
    </message>
</context>
<context>
    <name>TFrmMain</name>
    <message>
        <source>An error occured!<byte value="xd"/>
<byte value="xd"/>
Please submit a bug report with detailed steps to reproduce this.</source>
        <translation>Ein Fehler ist aufgetreten!<byte value="xd"/>
<byte value="xd"/>
Bitte senden Sie einen Fehlerbericht mit genauen Schritten, um den Fehler nachzustellen.</translation>
    </message>
    <message>
        <source>Portolan Alpha</source>
        <translation>Portolan Alpha</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Refresh server</source>
        <translation>Server aktualisieren</translation>
    </message>
    <message>
        <source>Refresh all</source>
        <translation>Alle aktualisieren</translation>
    </message>
    <message>
        <source>Refresh all servers</source>
        <translation>Alle Server aktualisieren</translation>
    </message>
    <message>
        <source>Join server</source>
        <translation>Server beitreten</translation>
    </message>
    <message>
        <source>Connect to the server</source>
        <translation>Mit dem Server verbinden</translation>
    </message>
    <message>
        <source>Add to favourites</source>
        <translation>Zu Favoriten hinzufügen</translation>
    </message>
    <message>
        <source>Remove from favourites</source>
        <translation>Aus Favoriten entfernen</translation>
    </message>
    <message>
        <source>Server Properties</source>
        <translation>Servereigenschaften</translation>
    </message>
    <message>
        <source>Remote Console</source>
        <translation>Remote-Konsole</translation>
    </message>
    <message>
        <source>Add Buddy</source>
        <translation>Freund hinzufügen</translation>
    </message>
    <message>
        <source>Remove Buddy</source>
        <translation>Freund entfernen</translation>
    </message>
    <message>
        <source>Kick</source>
        <translation>Kicken</translation>
    </message>
    <message>
        <source>Ban</source>
        <translation>Bannen</translation>
    </message>
    <message>
        <source>Edit settings</source>
        <translation>Einstellungen bearbeiten</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Servers</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Players</source>
        <translation>Spieler</translation>
    </message>
    <message>
        <source>Server variables</source>
        <translation>Servervariablen</translation>
    </message>
    <message>
        <source>The password of the server link holds a double quote, a semicolon or a control character, which the game would take for commands. Nothing was started.</source>
        <translation>Das Passwort des Server-Links enthält ein doppeltes Anführungszeichen, ein Semikolon oder ein Steuerzeichen, die das Spiel als Befehle lesen würde. Es wurde nichts gestartet.</translation>
    </message>
    <message>
        <source>The password of the server link holds a &quot;+&quot;, which the game&apos;s command line cannot carry. Nothing was started.</source>
        <translation>Das Passwort des Server-Links enthält ein „+“, das die Befehlszeile des Spiels nicht weitergeben kann. Es wurde nichts gestartet.</translation>
    </message>
    <message>
        <source>The master server &quot;%1&quot; is not a host with an optional port from 1 to 65535.</source>
        <translation>Der Master-Server „%1“ ist kein Host mit einem optionalen Port von 1 bis 65535.</translation>
    </message>
    <message>
        <source>The thread count &quot;%1&quot; is not a number from 1 to %2.</source>
        <translation>Die Anzahl der Threads „%1“ ist keine Zahl von 1 bis %2.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Flag</source>
        <translation>Flagge</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Score</source>
        <translation>Punkte</translation>
    </message>
    <message>
        <source>Team</source>
        <translation>Team</translation>
    </message>
    <message>
        <source>Playerlist empty...</source>
        <translation>Spielerliste leer...</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Variable</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Cvarlist empty...</source>
        <translation>Cvar-Liste leer...</translation>
    </message>
    <message>
        <source>PunkBuster</source>
        <translation>PunkBuster</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Favourite</source>
        <translation>Favorit</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Standort</translation>
    </message>
    <message>
        <source>Player</source>
        <translation>Spieler</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Karte</translation>
    </message>
    <message>
        <source>Gametype</source>
        <translation>Spielmodus</translation>
    </message>
    <message>
        <source>Config</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Serverlist empty...</source>
        <translation>Serverliste leer...</translation>
    </message>
    <message>
        <source>Protected by PunkBuster</source>
        <translation>Durch PunkBuster geschützt</translation>
    </message>
    <message>
        <source>Password required</source>
        <translation>Passwort erforderlich</translation>
    </message>
    <message>
        <source>Favourite server</source>
        <translation>Als Favorit markiert</translation>
    </message>
    <message>
        <source>No answer from %1</source>
        <translation>Keine Antwort von %1</translation>
    </message>
</context>
<context>
    <name>TFrmSettings</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Choose the game executable</source>
        <translation>Spielprogramm auswählen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Other Quake 3 Engines</source>
        <translation>Andere Quake-3-Engines</translation>
    </message>
</context>
<context>
    <name>TFrmUpdate</name>
    <message>
        <source>Update</source>
        <comment>window title</comment>
        <translation>Aktualisierung</translation>
    </message>
    <message>
        <source>Download progress</source>
        <translation>Download-Fortschritt</translation>
    </message>
    <message>
        <source>Download rate</source>
        <translation>Download-Rate</translation>
    </message>
    <message>
        <source>Update</source>
        <comment>button</comment>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>New Update is available</source>
        <translation>Ein neues Update ist verfügbar</translation>
    </message>
    <message>
        <source>But you don&apos;t have write permission to the application directory.</source>
        <translation>Aber Sie haben keine Schreibrechte für den Programmordner.</translation>
    </message>
    <message>
        <source>Do you want to update?</source>
        <translation>Möchten Sie aktualisieren?</translation>
    </message>
    <message>
        <source>Download in progress...</source>
        <translation>Download läuft...</translation>
    </message>
    <message>
        <source>Download rate %1</source>
        <translation>Download-Rate %1</translation>
    </message>
    <message>
        <source>Update successful!</source>
        <translation>Update erfolgreich!</translation>
    </message>
    <message>
        <source>Portolan will now restart.</source>
        <translation>Portolan wird jetzt neu gestartet.</translation>
    </message>
    <message>
        <source>Update failed!</source>
        <translation>Update fehlgeschlagen!</translation>
    </message>
    <message>
        <source>The update could not complete.</source>
        <translation>Das Update konnte nicht abgeschlossen werden.</translation>
    </message>
</context>
<context>
    <name>TQuakePlayer</name>
    <message>
        <source>Red</source>
        <translation>Rot</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blau</translation>
    </message>
    <message>
        <source>Spectator</source>
        <translation>Zuschauer</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Frei</translation>
    </message>
</context>
<context>
    <name>platform::TVirtualList</name>
    <message>
        <source>%1: %2</source>
        <comment>column name, cell text</comment>
        <translation>%1: %2</translation>
    </message>
</context>
</TS>
