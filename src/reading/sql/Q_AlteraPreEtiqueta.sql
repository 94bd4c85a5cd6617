update kapro_pcp.pre_etiqueta
   set peso_liquido = :peso_liquido,
       tara = :tara,
       pecas = :pecas,
       id_lote_separacao = :id_lote_separacao,
       data_criacao = :data_criacao,
       sequencia_etiqueta = :sequencia_etiqueta,
       amostra = :amostra,
       amostra_automatica = :amostra_automatica,
       user_separacao_amostra = :user_separacao_amostra,
       data_separacao_amostra = :data_separacao_amostra,
       ultima_etiqueta_lote = :ultima_etiqueta_lote,
       id_tabela_pcp = :id_tabela_pcp
 where id_pre_etiqueta = :id_pre_etiqueta
