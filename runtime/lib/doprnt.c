/* placeholder */ int _doprnt_placeholder;
