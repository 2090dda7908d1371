// krel-log
