#42,Hours#
