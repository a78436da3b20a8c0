// placeholder until the embedded spooler lands
