/* Three letters set apart by runs of four and five blank lines, which the output's line tracking
   must bridge. */
a




b





c
